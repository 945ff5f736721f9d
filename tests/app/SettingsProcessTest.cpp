// The settings file at the start of the real program: what writes cut off by the end of their
// process left beside it is cleared; what a live process may still be writing is not.

#include "tests/support/ProgramCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SettingsProcessTest, AStartClearsWhatInterruptedWritesLeft) {
  TProgramCopy program;
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string left = program.Path("app/.Tovasel.ini." + std::to_string(ended) + ".0.tmp");
  const std::string live = program.Path("app/.Tovasel.ini." + std::to_string(::getpid()) + ".0.tmp");
  for (const std::string& path : {left, live}) std::ofstream(path) << "[form]\n";

  QProcess& viewer = program.Launch({});
  ASSERT_TRUE(TProgramCopy::WindowAppears());
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(viewer.waitForFinished(20000));
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(live)) << "this process runs: it may be writing";
  EXPECT_NE(program.Settings().find("[form]"), std::string::npos);
}

}  // namespace
