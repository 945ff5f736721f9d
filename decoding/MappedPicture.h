#pragma once
// The viewer's side of the shared pixels: a decoded picture's memory file mapped read-only and wrapped
// in a QImage that unmaps it when the last copy of the image goes. The holder uses those pixels in
// place; a writer of the image gets a copy of its own (Qt detaches images over read-only memory).

#include "DecodeProtocol.h"
#include "UniqueFd.h"

#include <QImage>

// Raises EDecodeProtocol unless the file is sealed against writing, shrinking and growing (so that the
// pixels cannot change under the viewer, nor the mapping fault) and holds the rows the reply
// describes, in a format the bitmap keeps. The descriptor is closed in every case.
QImage MapDecodedPicture(TUniqueFd Pixels, const TDecodeReply& Reply);
