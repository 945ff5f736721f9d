#pragma once
// PNG through libpng: rows transformed by the library to blue, green, red (and straight alpha for
// pictures with transparency), read straight into the DIB, bottom-up, and brought to sRGB from the
// picture's ICC profile or its chromaticities and gamma.

#include "Decoder.h"

namespace tvplugin {

class TPngDecoder : public TDecoder {
public:
  std::string Description() const override;
  std::vector<TFileType> FileTypes() const override;
  bool Accepts(std::span<const uint8_t> Head) const override;
  TPictureFacts ReadFacts(std::span<const uint8_t> Image) const override;
  TDib Decode(std::span<const uint8_t> Image, TDecodeSize Size, TProgress& Progress) const override;
};

}  // namespace tvplugin
