/*
 * Lists the entries worth decoding beside the shown one, nearest first, ahead before behind.
 */
#include "PicturesAhead.h"

#include <algorithm>

std::vector<int32_t> EntriesAhead(int32_t Shown, int Direction, int32_t Count, bool Wraps, TAheadRange Range) {
  std::vector<int32_t> entries;
  const auto add = [&](int32_t Index) {
    // The double modulo wraps negatives as well: Count 5 and Index -1 give 4.
    if (Wraps) Index = ((Index % Count) + Count) % Count;
    if (Index < 0 || Index >= Count || Index == Shown) return;
    if (std::find(entries.begin(), entries.end(), Index) == entries.end()) entries.push_back(Index);
  };
  // Returns before any add runs, so the modulo never divides by zero.
  if (Count <= 0) return entries;
  for (int step = 1; step <= Range.Ahead; ++step) add(Shown + Direction * step);
  for (int step = 1; step <= Range.Behind; ++step) add(Shown - Direction * step);
  return entries;
}
