#pragma once
// One ZIP entry extracted to the scratch folder for as long as this object lives. Each extraction has
// a folder of its own below the scratch folder, so that a thumbnail and the shown picture can extract
// the same entry at once; that folder goes on every path with all the entry's subfolders, and the
// scratch folder with it when that became empty.

#include <string>

class TExtractedEntry {
public:
  // Opens the archive, extracts the entry with its folders and closes the archive again; raises what
  // the ZIP facility raises.
  TExtractedEntry(const std::string& Archive, const std::string& Entry, const std::string& ScratchFolder);
  ~TExtractedEntry();
  TExtractedEntry(const TExtractedEntry&) = delete;
  TExtractedEntry& operator=(const TExtractedEntry&) = delete;

  // The extracted file: its name and extension are the entry's.
  const std::string& Path() const { return FPath; }

  // Removes the folders of extractions that a viewer ended midway left in the scratch folder, and the
  // scratch folder when that became empty. Only while no other extraction runs in that folder.
  static void RemoveLeftovers(const std::string& ScratchFolder);

private:
  void Remove() const;

  std::string FScratchFolder;
  std::string FFolder;
  std::string FPath;
};
