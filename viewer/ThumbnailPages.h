#pragma once
// The page requests of the thumbnail strip. A request loads the page's cells one after another, in
// order: each cell's load is started when the one before it has finished, and finishes from the
// event loop, so the window handles its input between two cells and never waits for one. Only the
// newest request loads cells: a newer request cancels the load in progress of the one it supersedes.

#include <cstdint>
#include <functional>

class TThumbnailPages {
public:
  // Load(ist, i, Loaded) starts loading cell i of the page that starts at list index ist. It returns
  // false when the cell has nothing to load; otherwise it returns true and calls Loaded from the
  // event loop once the cell is done, whether it got a picture or not.
  using TCellLoad = std::function<bool(int32_t ist, int cell, std::function<void()> Loaded)>;
  // Cancels the cell load in progress: its Loaded is never called.
  using TCellCancel = std::function<void()>;

  TThumbnailPages(int Cells, TCellLoad Load, TCellCancel Cancel);
  // Cancels the load in progress.
  ~TThumbnailPages();
  TThumbnailPages(const TThumbnailPages&) = delete;
  TThumbnailPages& operator=(const TThumbnailPages&) = delete;

  // Starts a request for the page at ist and returns at once; earlier requests are superseded.
  void Request(int32_t ist);
  // Whether a request still has cells to load.
  bool Pending() const { return FLoading || FNextCell < FCells; }

private:
  void LoadOn(uint64_t Request);

  int FCells;
  TCellLoad FLoad;
  TCellCancel FCancel;
  uint64_t FLatest = 0;
  int32_t FIst = 0;
  int FNextCell;
  bool FLoading = false;
};
