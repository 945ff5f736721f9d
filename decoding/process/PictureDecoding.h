#pragma once
// One request decoded as the viewer decodes a file: through the picture loader, which picks the class
// registered for the extension and, through it, the modules; a ZIP entry first extracted below the
// scratch folder for as long as it loads. A module's preview alone is asked of the modules directly.

#include "decoding/DecodeProtocol.h"
#include "decoding/UniqueFd.h"

#include <string>

// The reply, and the sealed pixels of a decoded picture in Pixels. Never raises: what fails is told
// in the reply.
TDecodeReply DecodePicture(const TDecodeRequest& Request, const std::string& ScratchFolder, TUniqueFd& Pixels);
