/*
 * Opens a libheif context over the caller's memory and takes its primary image handle. libheif
 * errors become module errors through FailOnHeifError.
 */
#include "HeifSession.h"

#include "ModuleError.h"

namespace tvplugin {

void FailOnHeifError(const heif_error& error) {
  switch (error.code) {
    case heif_error_Ok: return;
    case heif_error_Memory_allocation_error: Fail(SPI_NO_MEMORY);
    case heif_error_Unsupported_filetype: Fail(SPI_UNKNOWN_FORMAT);
    default: Fail(SPI_BROKEN_DATA);
  }
}

THeifSession::THeifSession(std::span<const uint8_t> Image) : FContext(heif_context_alloc()) {
  if (FContext == nullptr) Fail(SPI_NO_MEMORY);
  try {
    // The memory is not copied, so Image must outlive the session.
    FailOnHeifError(heif_context_read_from_memory_without_copy(FContext, Image.data(), Image.size(), nullptr));
    FailOnHeifError(heif_context_get_primary_image_handle(FContext, &FPrimary));
  } catch (...) {
    heif_context_free(FContext);
    throw;
  }
}

THeifSession::~THeifSession() {
  heif_image_handle_release(FPrimary);
  heif_context_free(FContext);
}

}  // namespace tvplugin
