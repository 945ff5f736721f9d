/*
 * Runs the cell loads of the newest page request one at a time, each Loaded callback starting the
 * next.
 */
#include "ThumbnailPages.h"

TThumbnailPages::TThumbnailPages(int Cells, TCellLoad Load, TCellCancel Cancel)
    : FCells(Cells), FLoad(std::move(Load)), FCancel(std::move(Cancel)), FNextCell(Cells) {}

TThumbnailPages::~TThumbnailPages() {
  if (FLoading) FCancel();
}

void TThumbnailPages::Request(int32_t ist) {
  if (FLoading) FCancel();
  FLoading = false;
  FIst = ist;
  FNextCell = 0;
  LoadOn(++FLatest);
}

void TThumbnailPages::LoadOn(uint64_t Request) {
  // A false from Load means the cell had nothing to load, so the loop moves to the next cell at
  // once; a true one stops it until Loaded.
  while (Request == FLatest && !FLoading && FNextCell < FCells) {
    const int cell = FNextCell++;
    FLoading = FLoad(FIst, cell, [this, Request] {
      // A callback from a superseded request returns here, so it cannot resume an old page.
      if (Request != FLatest) return;
      FLoading = false;
      LoadOn(Request);
    });
  }
}
