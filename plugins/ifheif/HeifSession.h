#pragma once
// One libheif context over a block of memory (not copied), and the handle of its primary image.

#include <cstdint>
#include <span>

#include <libheif/heif.h>

namespace tvplugin {

class THeifSession {
public:
  explicit THeifSession(std::span<const uint8_t> Image);
  ~THeifSession();
  THeifSession(const THeifSession&) = delete;
  THeifSession& operator=(const THeifSession&) = delete;

  heif_image_handle* Primary() const { return FPrimary; }

private:
  heif_context* FContext = nullptr;
  heif_image_handle* FPrimary = nullptr;
};

// Raises the EModuleError for a libheif error, unless it is none.
void FailOnHeifError(const heif_error& error);

}  // namespace tvplugin
