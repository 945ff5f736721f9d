// The conversion to sRGB on its own, one thread, the way the modules call it: a 24-megapixel picture
// (6000 x 4000, blue, green, red) converted row by row in place, from Adobe RGB (colord's profile).
// Beside it, LittleCMS's own transform of the same profile pair on the same rows, with the flags the
// modules would give it and with its defaults (its optimisations and one-pixel cache).
// Usage: colour_bench [--benchmark_repetitions=N ...]  (figures in bench/README.md)

#include "plugins/common/ColourTransform.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kWidth = 6000;
constexpr size_t kHeight = 4000;
const char* const kAdobeRgb = "/usr/share/color/icc/colord/AdobeRGB1998.icc";

// Smooth ramps with a little noise, as photos have: every level of every channel is met.
const std::vector<uint8_t>& Photo() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> bytes(kWidth * kHeight * 3);
    std::mt19937 noise(1);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7 / 3 + (noise() & 15)) & 0xFF);
    return bytes;
  }();
  return pixels;
}

std::vector<uint8_t> ProfileBytes() {
  std::ifstream in(kAdobeRgb, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) throw std::runtime_error(std::string("cannot read ") + kAdobeRgb);
  return bytes;
}

template <typename TConvertRow>
void ConvertPicture(benchmark::State& state, TConvertRow convertRow) {
  std::vector<uint8_t> picture = Photo();
  for (auto _ : state) {
    state.PauseTiming();
    picture = Photo();
    state.ResumeTiming();
    for (size_t y = 0; y < kHeight; ++y) convertRow(picture.data() + y * kWidth * 3);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWidth * kHeight));
}

void ModulesConversion(benchmark::State& state) {
  const tvplugin::TColourTransform colour = tvplugin::TColourTransform::FromIcc(ProfileBytes(), 24);
  if (!colour) throw std::runtime_error("no conversion for Adobe RGB");
  ConvertPicture(state, [&](uint8_t* row) { colour.Apply(row, kWidth); });
}

void LittleCmsTransform(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ProfileBytes();
  cmsHPROFILE source = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, static_cast<cmsUInt32Number>(state.range(0)));
  ConvertPicture(state, [&](uint8_t* row) { cmsDoTransform(transform, row, row, kWidth); });
  cmsDeleteTransform(transform);
  cmsCloseProfile(srgb);
  cmsCloseProfile(source);
}

BENCHMARK(ModulesConversion)->Unit(benchmark::kMillisecond)->UseRealTime();
// The modules' flags (no cache: the transform is shared by threads), then LittleCMS's defaults.
BENCHMARK(LittleCmsTransform)->Arg(cmsFLAGS_NOCACHE)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
