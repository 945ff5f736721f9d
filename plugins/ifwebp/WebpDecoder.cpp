/*
 * Decodes WebP with libwebp. Features reads the bitstream header, and Decode passes a single
 * picture to DecodeStill and an animation to DecodeFirstFrame. DecodeStill feeds the incremental
 * decoder 64 KiB more of the data each step and lets it write blue-first rows straight into the
 * DIB. Between steps it converts finished rows to sRGB. DecodeFirstFrame renders the first frame
 * onto a BGRA canvas with the animation decoder and copies it row by row. Both take their
 * transform from the ICCP chunk found through the demuxer.
 */
#include "WebpDecoder.h"

#include "CheckedSize.h"
#include "ColourTransform.h"
#include "HeadProbe.h"
#include "PixelRows.h"

#include <algorithm>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

namespace tvplugin {

namespace {

// Data handed to the incremental decoder per step.
constexpr size_t kSliceBytes = 64 * 1024;

WebPBitstreamFeatures Features(std::span<const uint8_t> image) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(image.data(), image.size(), &features);
  if (status == VP8_STATUS_OUT_OF_MEMORY) Fail(SPI_NO_MEMORY);
  if (status != VP8_STATUS_OK) Fail(SPI_BROKEN_DATA);
  return features;
}

// Deleters for std::unique_ptr, so each libwebp handle is freed on every way out, exceptions
// included.
struct TIncrementalDecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};
struct TAnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct TDemuxerDeleter {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The ICCP chunk of an extended file, if any.
TColourTransform ColoursOf(std::span<const uint8_t> image, int bitCount) {
  const WebPData data{image.data(), image.size()};
  const std::unique_ptr<WebPDemuxer, TDemuxerDeleter> demuxer(WebPDemux(&data));
  // Without a demuxer, or when the format flags mark no ICC profile, no transform is made.
  if (!demuxer || (WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0) return {};
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) return {};
  TColourTransform colour = TColourTransform::FromIcc({chunk.chunk.bytes, chunk.chunk.size}, bitCount);
  WebPDemuxReleaseChunkIterator(&chunk);
  return colour;
}

// Rows from Done up to Ready, finished by the decoder, into sRGB.
void Convert(const TDib& dib, const TColourTransform& colour, int32_t& done, int32_t ready) {
  // Converts rows done to ready-1 and leaves done at ready; e.g. done 10 and ready 25 convert rows
  // 10 to 24. Without a transform done is not moved.
  if (colour)
    for (; done < ready; ++done) colour.Apply(dib.Row(done), static_cast<size_t>(dib.Width()));
}

TDib DecodeStill(std::span<const uint8_t> image, const WebPBitstreamFeatures& features, TProgress& progress) {
  TDib dib(CheckedSide(static_cast<uint32_t>(features.width)), CheckedSide(static_cast<uint32_t>(features.height)),
           features.has_alpha ? 32 : 24);
  WebPDecBuffer output;
  if (!WebPInitDecBuffer(&output)) Fail(SPI_INTERNAL_ERROR);
  output.colorspace = features.has_alpha ? MODE_BGRA : MODE_BGR;
  // External memory: the decoder writes into the DIB's block and neither allocates nor frees it.
  output.is_external_memory = 1;
  output.u.RGBA.rgba = dib.Row(0);
  // With the negative stride each later row is written one stride lower in memory than the one
  // before, starting at Row(0). The size covers the whole block.
  output.u.RGBA.stride = -static_cast<int>(dib.Stride());
  output.u.RGBA.size = dib.Stride() * static_cast<size_t>(dib.Height());
  const std::unique_ptr<WebPIDecoder, TIncrementalDecoderDeleter> decoder(WebPINewDecoder(&output));
  if (!decoder) Fail(SPI_NO_MEMORY);
  const TColourTransform colour = ColoursOf(image, dib.BitCount());
  int32_t converted = 0;

  progress.Report(0, dib.Height());
  for (size_t fed = 0;;) {
    // fed is the length of the prefix given so far, and WebPIUpdate is always given the whole
    // prefix; e.g. 150 KiB of data gives 64, 128, then 150 KiB.
    fed = std::min(image.size(), fed + kSliceBytes);
    const VP8StatusCode status = WebPIUpdate(decoder.get(), image.data(), fed);
    if (status == VP8_STATUS_OK) break;
    if (status == VP8_STATUS_OUT_OF_MEMORY) Fail(SPI_NO_MEMORY);
    // Still suspended with all of the data: the file ends early.
    if (status != VP8_STATUS_SUSPENDED || fed == image.size()) Fail(SPI_BROKEN_DATA);
    int lastRow = 0;
    // lastRow tells how many rows are decoded so far. It is capped at the height before rows are
    // converted.
    WebPIDecGetRGB(decoder.get(), &lastRow, nullptr, nullptr, nullptr);
    Convert(dib, colour, converted, std::min(lastRow, dib.Height()));
    progress.Report(lastRow, dib.Height());
  }
  // Every row is final once the loop ends, so the rows not yet converted are done here.
  Convert(dib, colour, converted, dib.Height());
  progress.Report(dib.Height(), dib.Height());
  return dib;
}

TDib DecodeFirstFrame(std::span<const uint8_t> image, const WebPBitstreamFeatures& features, TProgress& progress) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) Fail(SPI_INTERNAL_ERROR);
  options.color_mode = MODE_BGRA;
  // No threads: the frame is decoded on the calling thread.
  options.use_threads = 0;
  // The animation decoder allocates two canvases as it is made; the features give their size.
  CheckPictureSize(static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height), 32);
  const WebPData data{image.data(), image.size()};
  const std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) Fail(SPI_BROKEN_DATA);
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) Fail(SPI_BROKEN_DATA);
  TDib dib(CheckedSide(info.canvas_width), CheckedSide(info.canvas_height), features.has_alpha ? 32 : 24);
  const TColourTransform colour = ColoursOf(image, dib.BitCount());
  progress.Report(0, dib.Height());
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  // canvas points into memory owned by the animation decoder, so it is copied out before the
  // decoder is deleted.
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) Fail(SPI_BROKEN_DATA);
  const size_t width = static_cast<size_t>(dib.Width());
  for (int32_t y = 0; y < dib.Height(); ++y) {
    // Canvas rows are width*4 bytes with no padding, top row first; canvas row y goes to Row(y).
    const uint8_t* source = canvas + static_cast<size_t>(y) * width * 4;
    if (features.has_alpha)
      std::copy(source, source + width * 4, dib.Row(y));
    else
      BgraToBgr(dib.Row(y), source, width);
    if (colour) colour.Apply(dib.Row(y), width);
    progress.Report(y + 1, dib.Height());
  }
  return dib;
}

}  // namespace

std::string TWebpDecoder::Description() const {
  const int version = WebPGetDecoderVersion();
  // The version is packed as major << 16, minor << 8 and revision; e.g. 0x010400 reads 1.4.0.
  return "ifwebp.spi: WebP decoder module of Tovasel (libwebp " + std::to_string(version >> 16) + "." +
         std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF) + ", first frame)";
}

std::vector<TFileType> TWebpDecoder::FileTypes() const { return {{"*.webp", "WebP picture"}}; }

bool TWebpDecoder::Accepts(std::span<const uint8_t> Head) const {
  // "RIFF" at the start, then the four-byte size, then "WEBP" at offset 8.
  return StartsWith(Head, "RIFF") && StartsWith(Head, "WEBP", 8);
}

TPictureFacts TWebpDecoder::ReadFacts(std::span<const uint8_t> Image) const {
  const WebPBitstreamFeatures features = Features(Image);
  TPictureFacts facts;
  facts.Width = CheckedSide(static_cast<uint32_t>(features.width));
  facts.Height = CheckedSide(static_cast<uint32_t>(features.height));
  if (features.has_animation) {
    // The canvas of an animation may be larger than what the bitstream features report.
    const WebPData data{Image.data(), Image.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (demuxer == nullptr) Fail(SPI_BROKEN_DATA);
    const uint32_t width = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH);
    const uint32_t height = WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT);
    WebPDemuxDelete(demuxer);
    facts.Width = CheckedSide(width);
    facts.Height = CheckedSide(height);
  }
  facts.ColorDepth = static_cast<int16_t>(features.has_alpha ? 32 : 24);
  return facts;
}

TDib TWebpDecoder::Decode(std::span<const uint8_t> Image, TDecodeSize, TProgress& Progress) const {
  const WebPBitstreamFeatures features = Features(Image);
  // An animated file goes through the animation decoder, which composes the first frame on the
  // full canvas.
  return features.has_animation ? DecodeFirstFrame(Image, features, Progress) : DecodeStill(Image, features, Progress);
}

const TDecoder& TheDecoder() {
  static const TWebpDecoder decoder;
  return decoder;
}

}  // namespace tvplugin
