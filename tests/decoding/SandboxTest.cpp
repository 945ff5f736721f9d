// The decoding process's sandbox, seen from inside by a module: no network socket, no new process,
// no file written outside the scratch folder, none of the viewer's descriptors; threads and files in
// the scratch folder still work.

#include "DecoderTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

using namespace decodertest;

namespace {

TEST(Sandbox, KeepsAModuleFromTheNetworkProcessesAndFilesOutsideTheScratchFolder) {
  TDecoderTestFolder folder(HostileModuleFolder());
  const std::string outside = folder.Path("outside-the-scratch-folder");
  WriteFile(folder.Path("probe.tvh"), "TVPROBE\n" + outside + "\n");
  RunShell("cd '" + folder.Path("") + "' && zip -q probe.zip probe.tvh");
  // A descriptor of the viewer's that is not close-on-exec, which the process must not get all the same.
  const int inherited = dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), 100);
  ASSERT_EQ(inherited, 100);
  TDecoderClient client(folder.Options());
  close(inherited);
  TAnswers answers;
  client.DecodeEntry(folder.Path("probe.zip"), "probe.tvh", TDecodeSize::Full, answers.Collector());
  ASSERT_TRUE(answers.Wait());
  const TDecodedPicture& probe = answers.Last();
  ASSERT_EQ(probe.Outcome, TDecodeOutcome::Decoded) << probe.Message;
  ASSERT_EQ(probe.Image.size(), QSize(6, 1));

  const auto succeeded = [&probe](int x) { return qRed(probe.Image.pixel(x, 0)) == 0xFF; };
  EXPECT_TRUE(client.SandboxRules() & sbNoNetwork);
  EXPECT_TRUE(client.SandboxRules() & sbNoProcesses);
  EXPECT_FALSE(succeeded(0)) << "a TCP socket";
  EXPECT_FALSE(succeeded(1)) << "a new process";
  EXPECT_TRUE(succeeded(2)) << "a thread";
  EXPECT_TRUE(succeeded(3)) << "a file in the scratch folder";
  EXPECT_FALSE(succeeded(5)) << "the viewer's descriptor";
  if (!(client.SandboxRules() & sbWritesInScratch)) GTEST_SKIP() << "this kernel has no Landlock";
  EXPECT_FALSE(succeeded(4)) << "a file outside the scratch folder";
  EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
