#pragma once
// The thumbnail strip's page: which list entry its first cell shows, whether the strip is shown, and
// whether it must be drawn again the next time it is shown. Pages move by 10, 20 or 30 entries and
// always start at an entry of the list.

#include <cstdint>

class TThumbnailPaging {
public:
  int32_t thumHajime() const { return FThumHajime; }
  bool thumOn() const { return FThumOn; }
  bool thumNeedDraw() const { return FThumNeedDraw; }

  // Back to the first page, drawn anew when next shown.
  void thumHajimeSet();
  // After a rebuild of the list: a list that holds something starts the strip from its beginning.
  void ListRebuilt(int32_t Count);
  // Shows or hides the strip; true when it is shown now.
  bool Toggle();
  // Whether the page must be drawn now that the strip is shown; it is then taken as drawn.
  bool TakeNeedDraw();
  // The page Zobun entries back, at least the first entry.
  int32_t ThumMae(int32_t Zobun);
  // The page Zobun entries on, at most the last of Count entries.
  int32_t ThumTugi(int32_t Zobun, int32_t Count);
  // The entry a cell shows, or -1 when the cell lies past the end of Count entries.
  int32_t CellEntry(int Cell, int32_t Count) const;

private:
  int32_t FThumHajime = 0;
  bool FThumOn = false;
  bool FThumNeedDraw = true;
};
