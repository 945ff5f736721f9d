// The ZIP facility with real archives made by zip and 7z, and crafted ones.

#include "platform/zip/ZipFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

class ZipFileTest : public testing::Test {
protected:
  // Paths are under the test's temporary folder; Write creates any missing parent folders and
  // writes in binary.
  std::string Path(const std::string& relative) const { return FTemp.path().toStdString() + "/" + relative; }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << text;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Have asks the shell whether the tool is on PATH; Run executes a command from the in folder
  // with standard output discarded and returns the shell's status, so "../x.zip" names an archive
  // in the temporary folder itself.
  static bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0; }
  int Run(const std::string& command) const { return std::system(("cd '" + Path("in") + "' && " + command + " >/dev/null").c_str()); }

  QTemporaryDir FTemp;
};

// Text that compresses well but has long-distance repeats, so deflate64's large window and long
// matches are used.
std::string Compressible(size_t size) {
  std::mt19937 random(3);
  std::string block(70000, ' ');
  for (char& c : block) c = static_cast<char>('a' + random() % 4);
  std::string text;
  while (text.size() < size) text += block.substr(0, 1000 + random() % 60000);
  return text.substr(0, size);
}

TEST_F(ZipFileTest, ReadsArchivesOfZipAnd7zWithEveryMethod) {
  if (!Have("zip") || !Have("7z")) GTEST_SKIP() << "zip or 7z missing";
  const std::string big = Compressible(400000);
  Write("in/a.txt", big);
  Write("in/sub/b.bin", "stored");
  struct TCase {
    const char* Name;
    std::string Command;
  };
  const TCase cases[] = {
      {"zip deflate", "zip -q -r ../x.zip a.txt sub"},
      {"zip stored", "zip -q -0 -r ../x.zip a.txt sub"},
      {"7z deflate", "7z a -tzip ../x.zip a.txt sub"},
      {"7z deflate64", "7z a -tzip -mm=Deflate64 ../x.zip a.txt sub"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(Path("x.zip"));
    std::filesystem::remove_all(Path("out"));
    ASSERT_EQ(Run(c.Command), 0);
    TZipFile zip;
    zip.Open(Path("x.zip"), zmRead);
    std::vector<std::string> names;
    for (int i = 0; i < zip.FileCount(); ++i) names.push_back(zip.FileName(i));
    EXPECT_NE(std::find(names.begin(), names.end(), "a.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "sub/b.bin"), names.end());
    // Both entries are extracted into out with their folders, and a name the archive lacks raises
    // EZipException.
    zip.Extract("a.txt", Path("out"));
    zip.Extract("sub/b.bin", Path("out"));
    EXPECT_EQ(Read("out/a.txt"), big);
    EXPECT_EQ(Read("out/sub/b.bin"), "stored");
    EXPECT_THROW(zip.Extract("missing.txt", Path("out")), EZipException);
  }
}

// Little-endian encoders for ZIP fields: U16(0x1234) gives the bytes 0x34, 0x12, and U32 writes
// its low half first.
std::string U16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string U32(uint32_t v) { return U16(static_cast<uint16_t>(v)) + U16(static_cast<uint16_t>(v >> 16)); }

// An entry of an archive written by hand: name bytes, flags and method as given, data as stored.
struct TCraftedEntry {
  std::string Name;
  std::string Data;
  uint16_t Flags = 0;
  uint32_t Crc = 0;
  uint16_t Method = 0;
  uint32_t Size = 0;  // declared; for stored data its length
};

std::string CraftedArchive(const std::vector<TCraftedEntry>& entries) {
  std::string locals, central;
  for (const TCraftedEntry& e : entries) {
    // Fields shared by the local header and the central entry: version needed 20, flags, method,
    // zero time and date, CRC, compressed size, declared size, name length and no extra field.
    const std::string common = U16(20) + U16(e.Flags) + U16(e.Method) + U16(0) + U16(0) + U32(e.Crc) +
                               U32(static_cast<uint32_t>(e.Data.size())) + U32(e.Size) +
                               U16(static_cast<uint16_t>(e.Name.size())) + U16(0);
    // The central entry adds version made by, zero comment length, disk and attributes, and the
    // local header's offset, which is locals.size() read before this entry's header is appended.
    central += U32(0x02014b50) + U16(20) + common + U16(0) + U16(0) + U16(0) + U32(0) +
               U32(static_cast<uint32_t>(locals.size())) + e.Name;
    locals += U32(0x04034b50) + common + e.Name + e.Data;
  }
  const auto count = static_cast<uint16_t>(entries.size());
  // End record: disk numbers 0, the entry count twice, the central directory's size and offset,
  // and no comment, 22 bytes in all.
  return locals + central + U32(0x06054b50) + U16(0) + U16(0) + U16(count) + U16(count) +
         U32(static_cast<uint32_t>(central.size())) + U32(static_cast<uint32_t>(locals.size())) + U16(0);
}

// A one-entry archive with stored data.
std::string StoredArchive(const std::string& name, const std::string& data, uint16_t flags, uint32_t crc) {
  return CraftedArchive({{name, data, flags, crc, 0, static_cast<uint32_t>(data.size())}});
}

uint32_t Crc(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST_F(ZipFileTest, NamesAreDecodedAsJapaneseUsersExpect) {
  struct TCase {
    std::string Raw;
    uint16_t Flags;
    std::string Expected;
  };
  // Flag 0x0800 marks a UTF-8 name; unflagged, both valid UTF-8 and CP932 bytes must decode to the
  // same name, and each entry is then extracted by its decoded name.
  const TCase cases[] = {
      {"\x8e\xca\x90\x5e.bmp", 0, "写真.bmp"},  // CP932, unflagged
      {"写真.bmp", 0x0800, "写真.bmp"},         // UTF-8, flagged
      {"写真.bmp", 0, "写真.bmp"},              // UTF-8, unflagged
  };
  for (const TCase& c : cases) {
    Write("n.zip", StoredArchive(c.Raw, "x", c.Flags, Crc("x")));
    TZipFile zip;
    zip.Open(Path("n.zip"), zmRead);
    ASSERT_EQ(zip.FileCount(), 1);
    EXPECT_EQ(zip.FileName(0), c.Expected);
    zip.Extract(c.Expected, Path("out"));
    EXPECT_EQ(Read("out/" + c.Expected), "x");
  }
}

TEST_F(ZipFileTest, HostileArchivesAreRefusedAndLeaveNothingBehind) {
  // A name with a parent step, an absolute path, a parent step that climbs past its folder, and an
  // empty name are each refused at extraction.
  for (const char* name : {"../evil.txt", "/tmp/evil.txt", "a/../../evil.txt", ""}) {
    Write("t.zip", StoredArchive(name, "x", 0, Crc("x")));
    TZipFile zip;
    zip.Open(Path("t.zip"), zmRead);
    EXPECT_THROW(zip.Extract(name, Path("out/inner")), EZipException) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out/evil.txt")));
  EXPECT_FALSE(std::filesystem::exists(Path("evil.txt")));

  std::filesystem::create_directories(Path("out2"));
  // out2/link points at the temporary folder itself, so an entry under link/ would land outside
  // out2; extraction must refuse it.
  std::filesystem::create_directory_symlink(FTemp.path().toStdString(), Path("out2/link"));
  Write("l.zip", StoredArchive("link/escaped.txt", "x", 0, Crc("x")));
  {
    TZipFile zip;
    zip.Open(Path("l.zip"), zmRead);
    EXPECT_THROW(zip.Extract("link/escaped.txt", Path("out2")), EZipException);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("escaped.txt")));

  // XOR with 1 flips the lowest bit of the correct CRC, so the stored value does not match the
  // data, and the target folder must stay empty.
  Write("crc.zip", StoredArchive("c.txt", "data", 0, Crc("data") ^ 1));
  {
    TZipFile zip;
    zip.Open(Path("crc.zip"), zmRead);
    EXPECT_THROW(zip.Extract("c.txt", Path("out3")), EZipException);
  }
  EXPECT_TRUE(std::filesystem::is_empty(Path("out3"))) << "no partial file";

  const std::string whole = StoredArchive("t.txt", "truncated", 0, Crc("truncated"));
  // Cutting 30 bytes removes the 22-byte end record and the last 8 bytes of the central directory,
  // so Open fails.
  Write("cut.zip", whole.substr(0, whole.size() - 30));
  EXPECT_THROW(TZipFile().Open(Path("cut.zip"), zmRead), EZipException);
  EXPECT_THROW(TZipFile().Open(Path("missing.zip"), zmRead), EZipException);
}

TEST_F(ZipFileTest, TestingAnEntryMakesEveryCheckOfExtractingItAndWritesNothing) {
  if (!Have("zip")) GTEST_SKIP() << "zip missing";
  Write("in/ok.txt", Compressible(100000));
  // 100 MiB of zeros deflates to a tiny entry that must be reported as a zip bomb; zeros.bin is
  // deleted afterwards so only the archive holds it.
  ASSERT_EQ(Run("head -c 100M /dev/zero > zeros.bin && zip -q ../z.zip ok.txt zeros.bin && rm zeros.bin"), 0);
  Write("crc.zip", StoredArchive("c.txt", "data", 0, Crc("data") ^ 1));
  Write("up.zip", StoredArchive("../up.txt", "x", 0, Crc("x")));
  struct TCase {
    const char* Archive;
    const char* Entry;
    const char* Says;
  };
  for (const TCase& c : {TCase{"z.zip", "zeros.bin", "(a zip bomb)"}, TCase{"crc.zip", "c.txt", "CRC"},
                         TCase{"up.zip", "../up.txt", "leads out of its folder"}}) {
    TZipFile zip;
    zip.Open(Path(c.Archive), zmRead);
    // Test is tried before Extract on each entry, and both must fail with the same message text.
    for (bool extract : {false, true}) {
      try {
        extract ? zip.Extract(c.Entry, Path("out")) : zip.Test(c.Entry);
        ADD_FAILURE() << c.Entry << " passed";
      } catch (const EZipException& error) {
        EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out")) && !std::filesystem::is_empty(Path("out")));
  TZipFile zip;
  zip.Open(Path("z.zip"), zmRead);
  // Testing a good entry succeeds and writes nothing, and testing a name the archive lacks raises.
  zip.Test("ok.txt");
  EXPECT_FALSE(std::filesystem::exists(Path("ok.txt")));
  EXPECT_THROW(zip.Test("missing.txt"), EZipException);
}

TEST_F(ZipFileTest, OverlappingEntriesAreRefused) {
  // Two central-directory entries that point at the same local header and data.
  const std::string one = StoredArchive("a.txt", "xxxx", 0, Crc("xxxx"));
  const size_t end = one.size() - 22;
  const size_t centralStart = one.find("PK\x01\x02");
  const std::string local = one.substr(0, centralStart);
  std::string central = one.substr(centralStart, end - centralStart);
  std::string second = central;
  // The central entry ends with its name, "a.txt", so the byte 5 from the end is its first letter;
  // the copy differs only in name and keeps the same local header offset.
  second[central.size() - 5] = 'b';  // "b.txt"
  const std::string directory = central + second;
  // A new end record declares 2 entries and the doubled directory; Open must refuse it with a
  // message mentioning overlap.
  Write("bomb.zip", local + directory + U32(0x06054b50) + U16(0) + U16(0) + U16(2) + U16(2) +
                        U32(static_cast<uint32_t>(directory.size())) + U32(static_cast<uint32_t>(local.size())) + U16(0));
  try {
    TZipFile().Open(Path("bomb.zip"), zmRead);
    ADD_FAILURE() << "opened";
  } catch (const EZipException& error) {
    EXPECT_NE(std::string(error.Message()).find("overlap"), std::string::npos) << error.Message();
  }
}

// A deflate64 stream written bit by bit, so the codes that differ from deflate are exercised
// exactly: one fixed-Huffman block with the literal 'a' and then one match.
std::string Deflate64Match(unsigned lengthExtra, unsigned distanceCode, unsigned distanceExtra, unsigned distanceBits) {
  std::string out;
  uint32_t bits = 0;
  unsigned count = 0;
  // put packs bits from the least significant end of each byte and appends every full byte.
  const auto put = [&](uint32_t value, unsigned n) {  // least significant bit first
    for (unsigned i = 0; i < n; ++i) {
      bits |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        out += static_cast<char>(bits);
        bits = count = 0;
      }
    }
  };
  const auto code = [&](uint32_t value, unsigned n) {  // Huffman codes go most significant bit first
    for (unsigned i = n; i-- > 0;) put(value >> i, 1);
  };
  put(1, 1);                    // final block
  put(1, 2);                    // fixed Huffman codes
  // In the fixed code, literals 0 to 143 are 8 bits from 0x30, so 'a' is 0x30 + 97, and length
  // codes 280 to 287 are 8 bits from 0xC0.
  code(0x30 + 'a', 8);          // literal 'a'
  code(0xC0 + (285 - 280), 8);  // length code 285: 3 + 16 extra bits in deflate64
  put(lengthExtra, 16);
  // A fixed distance code is 5 bits; code 0 is distance 1 with no extra bits.
  code(distanceCode, 5);
  put(distanceExtra, distanceBits);
  code(0, 7);  // end of block
  if (count) out += static_cast<char>(bits);
  return out;
}

TEST_F(ZipFileTest, Deflate64MatchesAreDecodedAndBounded) {
  // Length 3 + 997 = 1000 copied at distance 1 repeats the literal, so the entry unpacks to 1001
  // bytes of 'a'.
  const std::string run(1 + 3 + 997, 'a');  // the literal and a match of 1000 at distance 1
  const std::string stream = Deflate64Match(997, 0, 0, 0);
  struct TCase {
    const char* Name;
    std::string Data;
    uint32_t DeclaredSize;
    const char* Error;  // nullptr: extracts to run
  };
  // Declared sizes of 500 and 5000 bracket the real 1001, dropping 2 bytes cuts the stream short,
  // and distance code 31 reaches further back than the single byte written so far.
  const TCase cases[] = {
      {"long match", stream, static_cast<uint32_t>(run.size()), nullptr},
      {"declared size too small", stream, 500, "longer than its declared size"},
      {"declared size too large", stream, 5000, "shorter than its declared size"},
      {"truncated", stream.substr(0, stream.size() - 2), static_cast<uint32_t>(run.size()), "damaged"},
      {"distance code 31 too far back", Deflate64Match(997, 31, 100, 14), static_cast<uint32_t>(run.size()),
       "distance too far back"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Path("out"));
    // Method 9 is deflate64, and the CRC is always that of the expected output, so only the case's
    // own fault can make extraction fail.
    Write("d.zip", CraftedArchive({{"d.txt", c.Data, 0, Crc(run), 9, c.DeclaredSize}}));
    TZipFile zip;
    zip.Open(Path("d.zip"), zmRead);
    if (!c.Error) {
      zip.Extract("d.txt", Path("out"));
      EXPECT_EQ(Read("out/d.txt"), run);
      continue;
    }
    try {
      zip.Extract("d.txt", Path("out"));
      ADD_FAILURE() << "extracted";
    } catch (const EZipException& error) {
      EXPECT_NE(error.Message().find(c.Error), std::string::npos) << error.Message();
      // Each error also names the operation and the entry, and no partial file is left in out.
      EXPECT_NE(error.Message().find("TZipFile.Extract: entry \"d.txt\""), std::string::npos) << error.Message();
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("out"))) << "no partial file";
  }
}

TEST_F(ZipFileTest, EntriesAreFoundByNameAndPlacedInTheirFolders) {
  // Duplicate names, a folder entry, a nested path, a name that is neither UTF-8 nor CP932, and an
  // entry with method 12.
  Write("m.zip", CraftedArchive({
                     {"dup.txt", "first", 0, Crc("first"), 0, 5},
                     {"dup.txt", "second", 0, Crc("second"), 0, 6},
                     {"sub/", "", 0, 0, 0, 0},
                     {"sub/deeper/c.txt", "c", 0, Crc("c"), 0, 1},
                     {"\x80\x81\xff.txt", "z", 0, Crc("z"), 0, 1},  // neither UTF-8 nor CP932: CP437
                     {"x.bz2", "zz", 0, Crc("zz"), 12, 2},
                 }));
  TZipFile zip;
  zip.Open(Path("m.zip"), zmRead);
  ASSERT_EQ(zip.FileCount(), 6);
  EXPECT_EQ(zip.FileName(4), "\u00c7\u00fc\u00a0.txt");
  // By name, the first of the two dup.txt entries is the one extracted.
  zip.Extract("dup.txt", Path("out"));
  EXPECT_EQ(Read("out/dup.txt"), "first");
  zip.Extract("sub/", Path("out"));
  EXPECT_TRUE(std::filesystem::is_directory(Path("out/sub")));
  zip.Extract("sub/deeper/c.txt", Path("out"));
  EXPECT_EQ(Read("out/sub/deeper/c.txt"), "c");
  // With false the entry's folders are dropped and c.txt goes straight into flat.
  zip.Extract("sub/deeper/c.txt", Path("flat"), false);
  EXPECT_EQ(Read("flat/c.txt"), "c");
  zip.Extract(zip.FileName(4), Path("out"));
  EXPECT_EQ(Read("out/" + zip.FileName(4)), "z");
  try {
    // Method 12 is refused by number, and no file is left behind.
    zip.Extract("x.bz2", Path("out"));
    ADD_FAILURE() << "extracted";
  } catch (const EZipException& error) {
    EXPECT_NE(error.Message().find("compression method 12 is not supported"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out/x.bz2")));

  // A symbolic link where the file goes is replaced, and what it points to stays as it was.
  Write("outside.txt", "outside");
  // create_symlink fails if the path exists, so the link is made under another name and renamed
  // over dup.txt; extraction must then replace the link, not write through it.
  std::filesystem::create_symlink(Path("outside.txt"), Path("out/dup.txt.link"));
  std::filesystem::rename(Path("out/dup.txt.link"), Path("out/dup.txt"));
  zip.Extract("dup.txt", Path("out"));
  EXPECT_FALSE(std::filesystem::is_symlink(Path("out/dup.txt")));
  EXPECT_EQ(Read("out/dup.txt"), "first");
  EXPECT_EQ(Read("outside.txt"), "outside");
}

}  // namespace
