#pragma once
// One libjxl decoder over a block of memory, with the library's thread pool on every core. The whole
// file is the input from the start, so the decoder never asks for more; it does when the file ends
// early, which is a failure.

#include <cstdint>
#include <span>

#include <jxl/decode.h>

namespace tvplugin {

class TJxlSession {
public:
  // Events: the JxlDecoderStatus events the caller will handle.
  TJxlSession(std::span<const uint8_t> Image, int Events);
  ~TJxlSession();
  TJxlSession(const TJxlSession&) = delete;
  TJxlSession& operator=(const TJxlSession&) = delete;

  JxlDecoder* Decoder() const { return FDecoder; }
  // The next event; a library error or the data ending early raise EModuleError(SPI_BROKEN_DATA).
  JxlDecoderStatus Next() const;
  JxlBasicInfo BasicInfo() const;

private:
  void Release();

  JxlDecoder* FDecoder = nullptr;
  void* FRunner = nullptr;
};

}  // namespace tvplugin
