#pragma once
// The decoding process's side of the shared pixels: a decoded image's rows in a sealed memory file, so
// that the viewer can map it without fearing that it changes or shrinks. Rows a module wrote into a
// block of the kernel shim's that lives in a memory file (the large blocks here, and the image took
// them over as they were) are handed over in that very file; other rows are copied into a new one.

#include "decoding/UniqueFd.h"

#include <QImage>

// Raises EDecodeProtocol when no memory file can be had (the memory limit may refuse it). Once its
// block is handed over, the image is read and no longer written.
TUniqueFd SealedPixels(const QImage& Image);
