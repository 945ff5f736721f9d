// A corrupt or truncated file of each format fails cleanly: a non-zero result from both sources,
// no handle handed out, none left live, and the picture loader's own failure.

#include "PluginTestSupport.h"

using namespace plugintest;

namespace {

// One row per module: the fixture to damage, the module that must refuse it, and how many leading
// bytes Corrupt leaves intact, so that the damaged file still reaches the module's decoder.
struct TFailureCase {
  const char* Fixture;  // in tests/plugins/fixtures
  const char* Module;
  size_t KeptHead;      // bytes kept before the damage: the signature, so the module is asked
};

// gtest prints a parameter with this overload, so a failure names the fixture instead of dumping
// the struct's bytes.
void PrintTo(const TFailureCase& c, std::ostream* out) { *out << c.Fixture; }

// KeptHead differs by format: for example 8 bytes for the PNG row and 28 for the HEIC row. Each
// extension occurs once, which keeps the generated test names unique.
const TFailureCase kCases[] = {
    {"picture.jpg", "ifjpeg", 3},  {"picture.png", "ifpng", 8},   {"picture.gif", "ifgif", 6},
    {"picture.webp", "ifwebp", 16}, {"picture.avif", "ifavif", 12}, {"picture.tif", "iftiff", 4},
    {"picture.svg", "ifsvg", 5},   {"picture.ico", "ifqtimg", 4}, {"picture.tga", "iftga", 2},
    {"picture.jxl", "ifjxl", 2},   {"picture.heic", "ifheif", 28},
};

std::vector<uint8_t> Fixture(const std::string& name) { return ReadBytes(std::string(TOVASEL_FIXTURES) + "/" + name); }

// The signature kept, everything after it garbage.
std::vector<uint8_t> Corrupt(std::vector<uint8_t> bytes, size_t kept) {
  // Every byte from index `kept` on is overwritten by index parity: odd indices get 0xA5 and even
  // ones 0x5A. With kept 3 on a 10-byte file, indices 3 to 9 change. If kept is at or past the
  // size, nothing changes.
  for (size_t i = kept; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 2 ? 0xA5 : 0x5A);
  return bytes;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes) {
  // Halving rounds down, so a 101-byte file keeps 50 bytes. The signature survives whenever the
  // file is at least twice the signature's length.
  bytes.resize(bytes.size() / 2);
  return bytes;
}

class DecodeFailures : public spitest::THandleLeakCheck, public ::testing::WithParamInterface<TFailureCase> {
protected:
  TScratchFolder Files;
};

TEST_P(DecodeFailures, CorruptAndTruncatedFilesFailCleanlyFromBothSources) {
  const std::unique_ptr<TInSPI> module = OpenModule(GetParam().Module);
  ASSERT_TRUE(module);
  const std::vector<uint8_t> good = Fixture(GetParam().Fixture);
  ASSERT_FALSE(good.empty());
  // This proves the module and the fixture work, so the failures below come from the damage and
  // not from a missing module or a bad fixture.
  ASSERT_EQ(DecodeFromMemory(*module, good).Result, SPI_SUCCESS) << "the undamaged fixture decodes";

  // The suffix keeps its dot, so "picture.tif" yields ".tif" and the damaged copies are written as
  // corrupt.tif and truncated.tif.
  const std::string extension = std::string(GetParam().Fixture).substr(std::string(GetParam().Fixture).rfind('.'));
  const std::pair<const char*, std::vector<uint8_t>> damaged[] = {{"corrupt", Corrupt(good, GetParam().KeptHead)},
                                                                  {"truncated", Truncated(good)}};
  // This stays alive for the whole loop, so the picture loader at the end of each pass has the
  // shipped modules to ask.
  TShippedModules modules;
  for (const auto& [kind, bytes] : damaged) {
    SCOPED_TRACE(kind);
    const std::string path = Files / (std::string(kind) + extension);
    spitest::WriteFile(path, bytes);

    // The handles start non-zero, so the checks below prove that a failing call writes 0 rather
    // than leaving the host's values in place.
    HLOCAL info = 0xDEAD, bits = 0xBEEF;
    EXPECT_NE(module->GetPicture(reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                                 SPI_SOURCE_MEMORY, info, bits, nullptr, 0),
              SPI_SUCCESS);
    EXPECT_EQ(info, 0u);
    EXPECT_EQ(bits, 0u);
    // The handles are not reset to non-zero values here, so this pair only confirms that the file
    // source also leaves them at 0.
    EXPECT_NE(module->GetPicture(path.c_str(), 0, SPI_SOURCE_FILE, info, bits, nullptr, 0), SPI_SUCCESS);
    EXPECT_EQ(info, 0u);
    EXPECT_EQ(bits, 0u);

    TPicture loader;
    // The module's error code must surface through the loader as this exception type, not as a
    // crash or an empty picture.
    EXPECT_THROW(loader.LoadFromFile(path), EInvalidGraphic);
  }
}

// Each case is named by the text after the last dot of its fixture, so "picture.heic" runs as
// Modules/DecodeFailures.CorruptAndTruncatedFilesFailCleanlyFromBothSources/heic.
INSTANTIATE_TEST_SUITE_P(Modules, DecodeFailures, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFailureCase>& info) {
                           std::string name = info.param.Fixture;
                           return name.substr(name.rfind('.') + 1);
                         });

}  // namespace
