#pragma once
// The image list: its entries (full paths on disk, or entry names of a ZIP file), how it was opened,
// which entry is shown, and the rules by which a step moves through it.

#include "viewer/ViewerTables.h"

#include <cstdint>
#include <string>
#include <vector>

class TPictureList {
public:
  THyoujiMode hyoujiMode() const { return FMode; }
  void SetHyoujiMode(THyoujiMode Mode) { FMode = Mode; }
  // The shown entry; -1 while an opened file is not among the entries.
  int32_t gazoBan() const { return FGazoBan; }
  void SetGazoBan(int32_t Index) { FGazoBan = Index; }

  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
  const std::vector<std::string>& Entries() const { return FEntries; }
  // The entry at Index, which must be in the list.
  const std::string& Entry(int32_t Index) const { return FEntries.at(static_cast<size_t>(Index)); }
  void Assign(std::vector<std::string> Entries) { FEntries = std::move(Entries); }
  void Append(std::string Entry) { FEntries.push_back(std::move(Entry)); }
  void Clear() { FEntries.clear(); }
  // Drops the shown entry; the one after it is shown next, the first when it was the last.
  void RemoveShown();
  // The first entry equal to Text without regard to case, or -1.
  int32_t IndexOfIgnoringCase(const std::string& Text) const;

  // One step: Maetugi 1 forward, 0 back, anything else no move; then Dban, when at least 0, is the
  // entry to show instead. Files on disk wrap round at both ends, ZIP entries stop there. Nothing
  // changes, and the answer is false, for an empty list.
  bool Step(int32_t Maetugi, int32_t Dban);
  // The entry a wheel turn moves to from the list's Selection: back for a turn away from the user
  // (Delta > 0), else forward, wrapping round in every mode.
  int32_t WheelTarget(int32_t Selection, int Delta) const;

private:
  std::vector<std::string> FEntries;
  THyoujiMode FMode = THyoujiMode::ImageFile;
  int32_t FGazoBan = 0;
};
