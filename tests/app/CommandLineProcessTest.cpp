// The command line, with real processes of the program: the options answer on the standard streams
// and end without a window, without the single-instance rule and without disturbing a running viewer;
// "--" lets a path that begins with '-' through.

#include "tests/support/ProgramCopy.h"
#include "app/HelpText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct TOptionCase {
  QStringList Arguments;
  int ExitCode;
  std::string Output;  // standard output begins with it
  std::string Error;   // standard error is exactly it
};

const std::string kUnknown = "tovasel: unknown option ";
const std::string kHint = "\nTry 'tovasel --help' for more information.\n";

const TOptionCase kOptionCases[] = {
    {{"--help"}, 0, "Usage: tovasel [PICTURE | FOLDER | ZIPFILE]\n", ""},
    {{"--version"}, 0, std::string(kVersionLine) + "\n", ""},
    {{"picture.jpg", "--version"}, 0, std::string(kVersionLine) + "\n", ""},  // options may follow the path
    {{"--help", "--bogus"}, 0, "Usage: ", ""},                                // the first option decides
    {{"--bogus"}, 2, "", kUnknown + "'--bogus'" + kHint},
    {{"-x.jpg"}, 2, "", kUnknown + "'-x.jpg'" + kHint},
    {{"--help=yes"}, 2, "", kUnknown + "'--help=yes'" + kHint},
    {{"-h"}, 2, "", kUnknown + "'-h'" + kHint},
    {{"--bogus", "--help"}, 2, "", kUnknown + "'--bogus'" + kHint},
};

void ExpectAnswers(QProcess& process, const TOptionCase& c) {
  ASSERT_TRUE(process.waitForFinished(20000)) << "it ends by itself";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), c.ExitCode);
  const std::string output = process.readAllStandardOutput().toStdString();
  EXPECT_EQ(output.substr(0, c.Output.size()), c.Output);
  if (c.Output.empty()) {
    EXPECT_EQ(output, "");
  }
  EXPECT_EQ(process.readAllStandardError().toStdString(), c.Error);
}

TEST(CommandLineProcessTest, OptionsAnswerWithoutAWindow) {
  TProgramCopy program;
  for (const TOptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    ExpectAnswers(program.Launch(c.Arguments), c);
    EXPECT_FALSE(std::filesystem::exists(program.SettingsFile())) << "no viewer ran and closed";
  }
  // Every option the help names is one the program knows.
  QProcess& help = program.Launch({"--help"});
  ASSERT_TRUE(help.waitForFinished(20000));
  const std::string text = help.readAllStandardOutput().toStdString();
  for (const char* option : {"--help", "--version", "--"})
    EXPECT_NE(text.find(std::string("  ") + option + " "), std::string::npos) << option;
}

TEST(CommandLineProcessTest, OptionsLeaveARunningViewerAlone) {
  TProgramCopy program;
  QProcess& viewer = program.Launch({});
  ASSERT_TRUE(TProgramCopy::WindowAppears());
  for (const TOptionCase& c : kOptionCases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    ExpectAnswers(program.Launch(c.Arguments), c);
  }
  EXPECT_EQ(viewer.state(), QProcess::Running);
  EXPECT_FALSE(std::filesystem::exists(program.SettingsFile())) << "the viewer was not asked to close";
  EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
  ASSERT_TRUE(viewer.waitForFinished(20000));
}

TEST(CommandLineProcessTest, APathAfterTheEndOfTheOptionsIsOpenedWhateverItLooksLike) {
  TProgramCopy program;
  std::filesystem::create_directories(program.Path("pictures"));
  // The viewer lists and remembers it; whether it can decode it does not matter here.
  for (const std::string name : {"-x.jpg", "--help"}) {
    SCOPED_TRACE(name);
    std::ofstream(program.Path("pictures/" + name)) << "picture";
  }
  const struct {
    std::string Name;
    int Mode;
  } cases[] = {{"-x.jpg", 0}, {"--help", 2}};  // a name without an extension is taken for a folder
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(program.SettingsFile());
    if (c.Mode == 2) std::filesystem::create_directories(program.Path("folders/" + c.Name));
    const std::string path = program.Path((c.Mode == 2 ? "folders/" : "pictures/") + c.Name);
    QProcess& viewer = program.Launch({"--", QString::fromStdString(path)});
    ASSERT_TRUE(TProgramCopy::WindowAppears());
    EXPECT_TRUE(SendCloseMessage("TForm_Tovasel"));
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitCode(), 0);
    const std::string settings = program.Settings();
    EXPECT_NE(settings.find("filOrZip=" + std::to_string(c.Mode) + "\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("zipFilMei=" + path + "\n"), std::string::npos) << settings;
  }
}

}  // namespace
