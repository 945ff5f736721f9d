// Modules that crash, loop or allocate without bound cost their picture and nothing else: the client
// restarts the process, reports the picture undecodable, decodes the next one, keeps its event loop
// turning throughout, and leaves out a module that takes the process down again and again.

#include "DecoderTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace decodertest;

namespace {

struct THostileCase {
  const char* Variant;
  const char* Magic;
};

class HostileModuleTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileModuleTest, CostsItsPictureAloneAndTheEventLoopKeepsTurning) {
  const THostileCase& c = GetParam();
  TDecoderTestFolder folder(HostileModuleFolder());
  WriteFile(folder.Path("hostile.tvh"), std::string(c.Magic) + "\n");
  RunShell("cd '" + folder.Path("") + "' && convert -size 40x30 xc:orange BMP3:next.bmp");
  TDecoderOptions options = folder.Options();
  options.TimeLimitMs = 2000;
  TDecoderClient client(options);

  // The event loop's longest pause while the module misbehaves, seen by a timer that ticks every 10 ms.
  QElapsedTimer sinceTick;
  qint64 longestPause = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestPause = std::max(longestPause, sinceTick.restart());
  });
  sinceTick.start();
  ticker.start(10);
  const TDecodedPicture hostile = DecodeNow(client, folder.Path("hostile.tvh"));
  ticker.stop();

  EXPECT_EQ(hostile.Outcome, TDecodeOutcome::Undecodable);
  EXPECT_NE(hostile.Message.find(HostileModule(c.Variant)), std::string::npos) << hostile.Message;
  EXPECT_LT(longestPause, 100);
  const TDecodedPicture next = DecodeNow(client, folder.Path("next.bmp"));
  EXPECT_EQ(next.Outcome, TDecodeOutcome::Decoded) << next.Message;
  EXPECT_EQ(next.Image.size(), QSize(40, 30));
}

INSTANTIATE_TEST_SUITE_P(Misbehaviours, HostileModuleTest,
                         testing::Values(THostileCase{"crash", "TVCRASH"}, THostileCase{"hang", "TVHANG"},
                                         THostileCase{"bomb", "TVBOMB"}),
                         [](const testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Variant); });

TEST(RepeatedCrashes, LeaveTheModuleOutUntilTheClientEnds) {
  TDecoderTestFolder folder(HostileModuleFolder());
  WriteFile(folder.Path("crash.tvh"), "TVCRASH\n");
  TDecoderClient client(folder.Options());
  for (int crash = 1; crash <= kCrashesBeforeSkipping; ++crash) {
    EXPECT_TRUE(client.SkippedModules().empty()) << "after " << crash - 1 << " crashes";
    const TDecodedPicture picture = DecodeNow(client, folder.Path("crash.tvh"));
    EXPECT_NE(picture.Message.find("ended while decoding"), std::string::npos) << picture.Message;
  }
  EXPECT_EQ(client.SkippedModules(), std::vector<std::string>{HostileModule("crash")});
  // No module takes the file now, and the process lives on.
  EXPECT_EQ(DecodeNow(client, folder.Path("crash.tvh")).Message, "Susie Plugins could not decode");
}

TEST(RepeatedCrashes, CountWithOtherPicturesDecodedBetween) {
  // As when the pictures ahead of a crashing one decode between its tries.
  TDecoderTestFolder folder(HostileModuleFolder());
  WriteFile(folder.Path("crash.tvh"), "TVCRASH\n");
  RunShell("cd '" + folder.Path("") + "' && convert -size 4x4 xc:red BMP3:fine.bmp");
  TDecoderClient client(folder.Options());
  for (int crash = 1; crash <= kCrashesBeforeSkipping; ++crash) {
    EXPECT_TRUE(client.SkippedModules().empty()) << "after " << crash - 1 << " crashes";
    DecodeNow(client, folder.Path("crash.tvh"));
    EXPECT_EQ(DecodeNow(client, folder.Path("fine.bmp")).Outcome, TDecodeOutcome::Decoded);
  }
  EXPECT_EQ(client.SkippedModules(), std::vector<std::string>{HostileModule("crash")});
}

TEST(StallingModule, IsCutOffWhileTheModulesLoadAndLeftOutAfterRepeatedStalls) {
  TDecoderTestFolder folder(TOVASEL_STALLING_MODULE_DIR);
  RunShell("cd '" + folder.Path("") + "' && convert -size 4x4 xc:red BMP3:fine.bmp");
  TDecoderOptions options = folder.Options();
  options.TimeLimitMs = 1000;
  TDecoderClient client(options);
  const TDecodedPicture picture = DecodeNow(client, folder.Path("fine.bmp"));
  EXPECT_EQ(picture.Outcome, TDecodeOutcome::Decoded) << picture.Message;
  EXPECT_EQ(client.SkippedModules(), std::vector<std::string>{std::string(TOVASEL_STALLING_MODULE_DIR) + "/tvhostile-stall.spi"});
}

TEST(BrokenProgram, FailsEveryRequestInsteadOfRestartingForEver) {
  TDecoderTestFolder folder(HostileModuleFolder());
  TDecoderOptions options = folder.Options();
  options.Program = folder.Path("no-such-program");
  TDecoderClient client(options);
  const TDecodedPicture picture = DecodeNow(client, folder.Path("any.bmp"));
  EXPECT_EQ(picture.Outcome, TDecodeOutcome::Undecodable);
  EXPECT_NE(picture.Message.find("could not be started"), std::string::npos) << picture.Message;
}

}  // namespace
