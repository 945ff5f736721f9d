/*
 * Searches and edits the image list's entries and moves its shown index: Step makes a forward,
 * back or direct move, wrapping for files on disk and stopping at the ends for ZIP entries, while
 * WheelTarget works out a wrapped neighbour without changing anything.
 */
#include "viewer/PictureList.h"

#include "platform/files/PathText.h"

#include <algorithm>

int32_t TPictureList::IndexOfIgnoringCase(const std::string& Text) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(FEntries[static_cast<size_t>(i)], Text)) return i;
  return -1;
}

void TPictureList::RemoveShown() {
  if (FGazoBan < 0 || FGazoBan >= Count()) return;
  FEntries.erase(FEntries.begin() + FGazoBan);
  // Erasing moves the next entry into FGazoBan's place, so only a removed last entry needs a new
  // index.
  if (FGazoBan >= Count()) FGazoBan = 0;
}

bool TPictureList::Step(int32_t Maetugi, int32_t Dban) {
  const int32_t last = Count() - 1;
  if (last < 0) return false;
  if (FMode == THyoujiMode::ZipFile) {
    if (Maetugi == 1) FGazoBan = std::min(FGazoBan + 1, last);
    else if (Maetugi == 0) FGazoBan = std::max(FGazoBan - 1, 0);
  } else {
    if (Maetugi == 1 && ++FGazoBan > last) FGazoBan = 0;
    else if (Maetugi == 0 && --FGazoBan < 0) FGazoBan = last;
  }
  if (Dban >= 0) FGazoBan = Dban;
  return true;
}

int32_t TPictureList::WheelTarget(int32_t Selection, int Delta) const {
  const int32_t last = Count() - 1;
  if (Delta > 0) return Selection - 1 < 0 ? last : Selection - 1;
  return Selection + 1 > last ? 0 : Selection + 1;
}
