/*
 * Owns one libjxl decoder and its thread-parallel runner over an image in memory. The constructor
 * creates and configures both. Next advances the decoder one event at a time, and BasicInfo reads
 * the header once the caller has seen JXL_DEC_BASIC_INFO. Release frees both handles and is used
 * by the destructor and by a failing constructor.
 */
#include "JxlSession.h"

#include "ModuleError.h"

#include <jxl/thread_parallel_runner.h>

namespace tvplugin {

TJxlSession::TJxlSession(std::span<const uint8_t> Image, int Events) {
  FDecoder = JxlDecoderCreate(nullptr);
  FRunner = JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
  const bool ready = FDecoder != nullptr && FRunner != nullptr &&
                     JxlDecoderSetParallelRunner(FDecoder, JxlThreadParallelRunner, FRunner) == JXL_DEC_SUCCESS &&
                     JxlDecoderSubscribeEvents(FDecoder, Events) == JXL_DEC_SUCCESS &&
                     JxlDecoderSetUnpremultiplyAlpha(FDecoder, JXL_TRUE) == JXL_DEC_SUCCESS &&
                     JxlDecoderSetInput(FDecoder, Image.data(), Image.size()) == JXL_DEC_SUCCESS;
  if (!ready) {
    // A constructor that throws gets no destructor call, so whatever was already created is freed
    // here before failing.
    Release();
    Fail(SPI_NO_MEMORY);
  }
  JxlDecoderCloseInput(FDecoder);
}

TJxlSession::~TJxlSession() { Release(); }

void TJxlSession::Release() {
  if (FDecoder != nullptr) JxlDecoderDestroy(FDecoder);
  if (FRunner != nullptr) JxlThreadParallelRunnerDestroy(FRunner);
  FDecoder = nullptr;
  FRunner = nullptr;
}

JxlDecoderStatus TJxlSession::Next() const {
  const JxlDecoderStatus status = JxlDecoderProcessInput(FDecoder);
  if (status == JXL_DEC_ERROR || status == JXL_DEC_NEED_MORE_INPUT) Fail(SPI_BROKEN_DATA);
  return status;
}

JxlBasicInfo TJxlSession::BasicInfo() const {
  JxlBasicInfo info;
  if (JxlDecoderGetBasicInfo(FDecoder, &info) != JXL_DEC_SUCCESS) Fail(SPI_BROKEN_DATA);
  return info;
}

}  // namespace tvplugin
