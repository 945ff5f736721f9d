// The viewer trusts nothing a decoding process sends: a hostile picture may have taken that process
// over. Pixels in a file that could still change or shrink under the mapping (which would fault the
// viewer), rows that do not fit the file, and messages cut short are refused.

#include "decoding/DecodeProtocol.h"
#include "decoding/MappedPicture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr int kAllSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

// A memory file of Bytes bytes of 0x5A with the given seals.
TUniqueFd PixelFile(size_t Bytes, int Seals) {
  TUniqueFd fd(memfd_create("untrusted", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  EXPECT_TRUE(fd.Valid());
  std::vector<uint8_t> bytes(Bytes, 0x5A);
  EXPECT_EQ(write(fd.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(Bytes));
  if (Seals) {
    EXPECT_EQ(fcntl(fd.Get(), F_ADD_SEALS, Seals), 0);
  }
  return fd;
}

TDecodeReply Rgb32Reply(int Width, int Height, int64_t BytesPerLine) {
  TDecodeReply reply;
  reply.Outcome = TDecodeOutcome::Decoded;
  reply.Width = Width;
  reply.Height = Height;
  reply.BytesPerLine = BytesPerLine;
  reply.ImageFormat = QImage::Format_RGB32;
  return reply;
}

TEST(UntrustedAnswers, PixelsAreMappedOnlyFromASealedFileThatHoldsEveryRow) {
  const QImage image = MapDecodedPicture(PixelFile(4 * 16 * 3, kAllSeals), Rgb32Reply(16, 3, 64));
  ASSERT_EQ(image.size(), QSize(16, 3));
  EXPECT_EQ(image.pixel(15, 2), 0x5A5A5A5Au | 0xFF000000u);

  struct TCase {
    const char* What;
    size_t Bytes;
    int Seals;
    TDecodeReply Reply;
  };
  const TCase refused[] = {
      {"unsealed", 192, 0, Rgb32Reply(16, 3, 64)},
      {"still writable", 192, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW, Rgb32Reply(16, 3, 64)},
      {"still shrinkable", 192, F_SEAL_SEAL | F_SEAL_GROW | F_SEAL_WRITE, Rgb32Reply(16, 3, 64)},
      {"shorter than its rows", 191, kAllSeals, Rgb32Reply(16, 3, 64)},
      {"rows narrower than the pixels", 192, kAllSeals, Rgb32Reply(16, 3, 60)},
      {"rows of no whole number of words", 400, kAllSeals, Rgb32Reply(16, 3, 66)},
      {"no width", 192, kAllSeals, Rgb32Reply(0, 3, 64)},
      {"rows beyond any picture", 192, kAllSeals, Rgb32Reply(16, 1 << 30, 1 << 30)},
  };
  for (const TCase& c : refused)
    EXPECT_THROW(MapDecodedPicture(PixelFile(c.Bytes, c.Seals), c.Reply), EDecodeProtocol) << c.What;

  TDecodeReply unknownFormat = Rgb32Reply(16, 3, 64);
  unknownFormat.ImageFormat = QImage::Format_RGBA64;
  EXPECT_THROW(MapDecodedPicture(PixelFile(192, kAllSeals), unknownFormat), EDecodeProtocol);
  TDecodeReply indexedWithoutColours = Rgb32Reply(16, 3, 16);
  indexedWithoutColours.ImageFormat = QImage::Format_Indexed8;
  EXPECT_THROW(MapDecodedPicture(PixelFile(192, kAllSeals), indexedWithoutColours), EDecodeProtocol);
}

TEST(UntrustedAnswers, MessagesCutShortOrOfAnotherKindAreRefused) {
  TDecodeReply reply = Rgb32Reply(16, 3, 64);
  reply.Id = 7;
  reply.Message = "decoded";
  const std::vector<uint8_t> whole = EncodeReply(reply);
  const TDecodeReply back = DecodeReply(whole);
  EXPECT_EQ(back.Id, 7u);
  EXPECT_EQ(back.Message, "decoded");
  for (size_t length = 0; length < whole.size(); ++length)
    EXPECT_THROW(DecodeReply(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length))), EDecodeProtocol)
        << length;
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  EXPECT_THROW(DecodeReply(longer), EDecodeProtocol);
  EXPECT_THROW(DecodeReady(whole), EDecodeProtocol);
  std::vector<uint8_t> hugeTable = EncodeReply(reply);
  // The colour count sits after the kind, id, outcome, sizes, row length and two formats.
  const size_t colourCount = 4 + 8 + 4 + 4 + 4 + 8 + 4 + 4;
  hugeTable[colourCount + 1] = 0x10;  // 4096 colours
  EXPECT_THROW(DecodeReply(hugeTable), EDecodeProtocol);
}

}  // namespace
