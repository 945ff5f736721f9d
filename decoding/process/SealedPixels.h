#pragma once
// The decoding process's side of the shared pixels: a decoded image's rows copied into a memory file,
// which is then sealed, so that the viewer can map it without fearing that it changes or shrinks.

#include "decoding/UniqueFd.h"

#include <QImage>

// Raises EDecodeProtocol when no memory file can be had (the memory limit may refuse it).
TUniqueFd SealedPixels(const QImage& Image);
