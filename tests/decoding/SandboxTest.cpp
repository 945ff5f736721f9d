// The decoding process's sandbox, seen from inside by a module: no network socket, no new process,
// no file written outside the scratch folder; threads and files in the scratch folder still work.

#include "DecoderTestSupport.h"

using namespace decodertest;

namespace {

TEST(Sandbox, KeepsAModuleFromTheNetworkProcessesAndFilesOutsideTheScratchFolder) {
  TDecoderTestFolder folder(HostileModuleFolder());
  const std::string outside = folder.Path("outside-the-scratch-folder");
  WriteFile(folder.Path("probe.tvh"), "TVPROBE\n" + outside + "\n");
  RunShell("cd '" + folder.Path("") + "' && zip -q probe.zip probe.tvh");
  TDecoderClient client(folder.Options());
  TAnswers answers;
  client.DecodeEntry(folder.Path("probe.zip"), "probe.tvh", false, answers.Collector());
  ASSERT_TRUE(answers.Wait());
  const TDecodedPicture& probe = answers.Last();
  ASSERT_EQ(probe.Outcome, TDecodeOutcome::Decoded) << probe.Message;
  ASSERT_EQ(probe.Image.size(), QSize(5, 1));

  const auto succeeded = [&probe](int x) { return qRed(probe.Image.pixel(x, 0)) == 0xFF; };
  EXPECT_TRUE(client.SandboxRules() & sbNoNetwork);
  EXPECT_TRUE(client.SandboxRules() & sbNoProcesses);
  EXPECT_FALSE(succeeded(0)) << "a TCP socket";
  EXPECT_FALSE(succeeded(1)) << "a new process";
  EXPECT_TRUE(succeeded(2)) << "a thread";
  EXPECT_TRUE(succeeded(3)) << "a file in the scratch folder";
  if (!(client.SandboxRules() & sbWritesInScratch)) GTEST_SKIP() << "this kernel has no Landlock";
  EXPECT_FALSE(succeeded(4)) << "a file outside the scratch folder";
  EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
