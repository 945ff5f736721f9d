// The plug-in host's cost on a 24-megapixel picture (6000 x 4000): the test module's own decode alone
// (GetPicture straight through its wrapper, blocks freed), against a TSPIBitmap loading the same file
// through the registry (head, IsSupported, GetPictureInfo, GetPicture, the picture handed to the
// bitmap), for 24-bit rows (taken over) and for 8-bit rows with a colour table (converted). At the end
// the host's overhead on the 24-bit picture is printed as the ratio of the two mean times.

#include "spi/SPIBitmap.h"
#include "spi/SPIs.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

// The picture in the test module's format, 24 bits or 8 bits with a grey table of 256 entries.
std::string WritePicture(uint8_t bits) {
  const std::string file = (std::filesystem::temp_directory_path() / ("tovasel-spi-bench-" + std::to_string(bits) + ".tvp")).string();
  std::ofstream out(file, std::ios::binary);
  const uint8_t colors = bits == 8 ? 1 : 0;  // 256 as a little-endian uint16
  const uint8_t header[16] = {'T', 'V', 'P', 'X', kWidth & 0xFF, kWidth >> 8 & 0xFF, 0, 0, kHeight & 0xFF, kHeight >> 8 & 0xFF, 0, 0, bits, 0, 0, colors};
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  if (bits == 8)
    for (int i = 0; i < 256; ++i) {
      const char entry[4] = {static_cast<char>(i), static_cast<char>(i), static_cast<char>(i), 0};
      out.write(entry, sizeof entry);
    }
  const uint32_t bytes = bits / 8;
  std::vector<char> row(kWidth * bytes);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x)
      for (uint32_t c = 0; c < bytes; ++c) row[bytes * x + c] = static_cast<char>(c == 0 ? x : c == 1 ? y : x ^ y);
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return file;
}

const std::string& PicturePath(uint8_t bits = 24) {
  static const std::string path24 = WritePicture(24);
  static const std::string path8 = WritePicture(8);
  return bits == 8 ? path8 : path24;
}

const std::string kModule = std::string(TOVASEL_TEST_MODULE_DIR) + "/tvtest-plain.spi";

// Mean seconds of one iteration of each benchmark, for the closing ratio.
double ModuleSeconds = 0;
double HostSeconds = 0;

template <class TBody>
double Measure(benchmark::State& state, TBody&& body) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    total += elapsed.count();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
  return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void ModuleDecodeAlone(benchmark::State& state) {
  const std::unique_ptr<TSPI> spi = CreateSPIFromFile(kModule, false);
  const auto& input = dynamic_cast<const TInSPI&>(*spi);
  const std::string& path = PicturePath();
  ModuleSeconds = Measure(state, [&] {
    HLOCAL info = 0, bits = 0;
    if (input.GetPicture(path.c_str(), 0, SPI_SOURCE_FILE, info, bits, nullptr, 0) != 0) state.SkipWithError("decode failed");
    LocalFree(info);
    LocalFree(bits);
  });
}
BENCHMARK(ModuleDecodeAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

void SPIBitmapLoad(benchmark::State& state) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(kModule, false));
  const auto bits = static_cast<uint8_t>(state.range(0));
  const std::string& path = PicturePath(bits);
  const double seconds = Measure(state, [&] {
    TSPIBitmap bitmap;
    bitmap.LoadFromFile(path);
    benchmark::DoNotOptimize(bitmap.Image().constBits());
  });
  if (bits == 24) HostSeconds = seconds;
}
BENCHMARK(SPIBitmapLoad)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ModuleSeconds > 0 && HostSeconds > 0)
    std::printf("host overhead: TSPIBitmap load / module decode = %.2f (%.1f ms / %.1f ms)\n", HostSeconds / ModuleSeconds,
                HostSeconds * 1e3, ModuleSeconds * 1e3);
  std::filesystem::remove(PicturePath(24));
  std::filesystem::remove(PicturePath(8));
  return 0;
}
