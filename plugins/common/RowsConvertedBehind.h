#pragma once
// Converts a DIB's rows to sRGB on a thread of its own that follows the decoder down the picture:
// the decoder says how many rows from the top are final and goes on with the next while the other
// core converts those. When the decoder is done, its thread converts from the bottom up until the
// two meet. Small pictures, where a thread is not worth its start, are converted on the caller's
// thread as they are written.

#include "ColourTransform.h"
#include "Dib.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace tvplugin {

class TRowsConvertedBehind {
public:
  // Colour must not be empty and outlives this; so does Dib.
  TRowsConvertedBehind(const TDib& Dib, const TColourTransform& Colour);
  // Stops the thread without waiting for the rows (a failed or stopped decode).
  ~TRowsConvertedBehind();
  TRowsConvertedBehind(const TRowsConvertedBehind&) = delete;
  TRowsConvertedBehind& operator=(const TRowsConvertedBehind&) = delete;

  // Rows 0 to Rows - 1 from the top are written and will not change.
  void Written(int32_t Rows);
  // Returns once every row is converted.
  void Finish();

private:
  void Convert(int32_t From, int32_t To) const;
  void Run();

  const TDib& FDib;
  const TColourTransform& FColour;
  int32_t FConverted = 0;           // without a thread: rows converted on the caller's
  std::atomic<int32_t> FWritten{0};  // -1 tells the thread to stop
  // Each side claims a row before converting it and leaves it when the other has claimed it too.
  std::atomic<int32_t> FTop{0};     // the row after the last the thread claimed
  std::atomic<int32_t> FBottom{0};  // the last row the caller claimed
  int32_t FThreadConverted = 0;     // rows 0 to this - 1, once the thread has ended
  std::thread FThread;
};

}  // namespace tvplugin
