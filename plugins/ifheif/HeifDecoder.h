#pragma once
// HEIC and HEIF through libheif: the primary image with its turns and mirrors applied, with straight
// alpha when it has alpha, in sRGB; or, as the preview, the thumbnail the file carries. AVIF files,
// which libheif reads too, are left to the AVIF module.

#include "Decoder.h"

namespace tvplugin {

class THeifDecoder : public TDecoder {
public:
  std::string Description() const override;
  std::vector<TFileType> FileTypes() const override;
  bool Accepts(std::span<const uint8_t> Head) const override;
  TPictureFacts ReadFacts(std::span<const uint8_t> Image) const override;
  TDib Decode(std::span<const uint8_t> Image, TDecodeSize Size, TProgress& Progress) const override;
};

}  // namespace tvplugin
