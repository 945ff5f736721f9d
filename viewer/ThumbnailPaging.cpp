#include "viewer/ThumbnailPaging.h"

#include <algorithm>

// Tracks the strip's first entry, clamps page moves, and hands out the redraw flag once through
// TakeNeedDraw.
void TThumbnailPaging::thumHajimeSet() {
  FThumHajime = 0;
  FThumNeedDraw = true;
}

void TThumbnailPaging::ListRebuilt(int32_t Count) {
  // An empty list leaves the page and the flag as they were.
  if (Count >= 1) thumHajimeSet();
}

bool TThumbnailPaging::Toggle() { return FThumOn = !FThumOn; }

bool TThumbnailPaging::TakeNeedDraw() {
  const bool need = FThumNeedDraw;
  FThumNeedDraw = false;
  return need;
}

int32_t TThumbnailPaging::ThumMae(int32_t Zobun) { return FThumHajime = std::max(FThumHajime - Zobun, 0); }

int32_t TThumbnailPaging::ThumTugi(int32_t Zobun, int32_t Count) {
  return FThumHajime = std::min(FThumHajime + Zobun, Count - 1);
}

// With FThumHajime 20 and Count 22, cell 1 shows entry 21 and cell 2 gives -1.
int32_t TThumbnailPaging::CellEntry(int Cell, int32_t Count) const {
  const int32_t index = FThumHajime + Cell;
  return Cell >= 0 && index >= 0 && index < Count ? index : -1;
}
