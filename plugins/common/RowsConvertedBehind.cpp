#include "RowsConvertedBehind.h"

namespace tvplugin {

namespace {

// Below this many pixels the conversion takes less than starting a thread costs in the end.
constexpr int64_t kThreadFromPixels = 1 << 20;

}  // namespace

TRowsConvertedBehind::TRowsConvertedBehind(const TDib& Dib, const TColourTransform& Colour)
    : FDib(Dib), FColour(Colour), FBottom(Dib.Height()) {
  if (int64_t{Dib.Width()} * Dib.Height() >= kThreadFromPixels) FThread = std::thread([this] { Run(); });
}

TRowsConvertedBehind::~TRowsConvertedBehind() {
  if (!FThread.joinable()) return;
  FWritten.store(-1);
  FWritten.notify_one();
  FThread.join();
}

void TRowsConvertedBehind::Written(int32_t Rows) {
  if (!FThread.joinable()) {
    Convert(FConverted, Rows);
    FConverted = Rows;
    return;
  }
  FWritten.store(Rows);
  FWritten.notify_one();
}

void TRowsConvertedBehind::Finish() {
  Written(FDib.Height());
  if (!FThread.joinable()) return;
  // From the bottom up, each row claimed first; the sequentially consistent claims let at most one
  // side convert a row, and perhaps neither the one where they meet.
  int32_t row = FDib.Height() - 1;
  for (; row >= 0; --row) {
    FBottom.store(row);
    if (row < FTop.load()) break;
    Convert(row, row + 1);
  }
  FThread.join();
  Convert(FThreadConverted, row + 1);
}

void TRowsConvertedBehind::Convert(int32_t From, int32_t To) const {
  for (int32_t y = From; y < To; ++y) FColour.Apply(FDib.Row(y), static_cast<size_t>(FDib.Width()));
}

void TRowsConvertedBehind::Run() {
  int32_t row = 0;
  while (row < FDib.Height()) {
    const int32_t written = FWritten.load();
    if (written < 0) return;
    if (row >= written) {
      FWritten.wait(written);
      continue;
    }
    FTop.store(row + 1);
    if (row >= FBottom.load()) break;
    Convert(row, row + 1);
    ++row;
  }
  FThreadConverted = row;
}

}  // namespace tvplugin
