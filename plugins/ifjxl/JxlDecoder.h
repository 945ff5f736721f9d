#pragma once
// JPEG XL through libjxl: the picture, or the first frame of an animation, turned upright by its
// orientation, with straight alpha when it has alpha, in sRGB. The library hands the rows over piece
// by piece from its threads; each piece goes straight to its place in the DIB.

#include "Decoder.h"

namespace tvplugin {

class TJxlDecoder : public TDecoder {
public:
  std::string Description() const override;
  std::vector<TFileType> FileTypes() const override;
  bool Accepts(std::span<const uint8_t> Head) const override;
  TPictureFacts ReadFacts(std::span<const uint8_t> Image) const override;
  TDib Decode(std::span<const uint8_t> Image, TDecodeSize Size, TProgress& Progress) const override;
};

}  // namespace tvplugin
