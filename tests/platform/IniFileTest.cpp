// Settings files on disk: key-by-key writes that keep everything else, the reading rules, values that
// survive the round trip, and writes that fail without harm.

#include "platform/files/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the whole file as bytes, or an empty string if it cannot be opened.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unlike the listing test's Write, this one creates no folders.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class IniFileTest : public testing::Test {
protected:
  std::string Path(const std::string& relative) const { return FTemp.path().toStdString() + "/" + relative; }
  // Sorted names in the temporary folder, used to show that a write leaves no extra file behind.
  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FTemp.path().toStdString()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  QTemporaryDir FTemp;
};

TEST_F(IniFileTest, WritesKeyByKeyAndKeepsTheRest) {
  const std::string file = Path("a.ini");
  // The file uses CRLF line breaks, blanks around '=', comments and blank lines between sections,
  // all of which the expected text keeps.
  Write(file, "; remembered\r\n[Other]\r\nx=1\r\n\r\n[FORM]\r\nTop = 7\r\nleft=3\r\n\r\n; about the next\r\n[last]\r\ntop=1\r\n");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("form", "top", 10), 7) << "names compare without case, blanks are trimmed";
  // The replaced line takes the key as written here and drops the blanks, so "Top = 7" becomes
  // "TOP=120".
  ini.WriteInteger("form", "TOP", 120);
  ini.WriteInteger("form", "height", 700);
  // A new section is appended at the end without a blank line before it, and its name keeps the
  // given case.
  ini.WriteString("filOrZipMode", "zipFilMei", "/写真/2023 年");
  EXPECT_EQ(Read(file),
            "; remembered\r\n[Other]\r\nx=1\r\n\r\n[FORM]\r\nTOP=120\r\nleft=3\r\nheight=700\r\n\r\n; about the next\r\n"
            "[last]\r\ntop=1\r\n[filOrZipMode]\r\nzipFilMei=/写真/2023 年\r\n")
      << "a new key follows its section's last key; a new section goes to the end; line breaks stay as they were";
  EXPECT_EQ(ini.ReadString("filormode", "zipfilmei", "none"), "none");
  EXPECT_EQ(ini.ReadString("FILORZIPMODE", "ZIPFILMEI", "none"), "/写真/2023 年");
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_FALSE(ini.SectionExists("x"));
}

TEST_F(IniFileTest, FirstOccurrenceIsReadAndReplaced) {
  const std::string file = Path("twice.ini");
  // The file starts with a byte-order mark, uses LF endings, lacks a final line break and repeats
  // section [s].
  Write(file, "\xEF\xBB\xBF[s]\nk=first\n;k=comment\nk=second\n[s]\nk=third\nj=x");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("s", "k", ""), "first") << "the byte-order mark does not hide the first section";
  EXPECT_EQ(ini.ReadString("s", "j", "none"), "none") << "only the section's first occurrence counts";
  ini.WriteString("s", "k", "new");
  // Only the first k is replaced. The mark, the commented line, later duplicates and the missing
  // final line break all stay.
  EXPECT_EQ(Read(file), "\xEF\xBB\xBF[s]\nk=new\n;k=comment\nk=second\n[s]\nk=third\nj=x");
}

TEST_F(IniFileTest, IntegersAndDefaults) {
  const std::string file = Path("n.ini");
  Write(file,
        "[s]\nhex=0x20\ndollar=$1F\nneg=-5\nbad=12a\nempty=\nbig=99999999999\nquoted=\"a b\"\nallbits=0xFFFFFFFF\n"
        "beyond=0x100000000\nlowest=-2147483648\npastlowest=-2147483649\nhighest=2147483647\npasthighest=2147483648\n"
        "sign=-\nprefix=0x\nblanks=  42  \n");
  const TIniFile ini(file);
  // Hex values may start with 0x or $. 0xFFFFFFFF is taken as a bit pattern and gives -1, while
  // 0x100000000 does not fit. Decimal values outside the int32 range, a lone sign or prefix,
  // trailing junk and empty values all give the default, 9. Blanks around the number are trimmed.
  const std::pair<const char*, int32_t> cases[] = {
      {"hex", 32},        {"dollar", 31},       {"neg", -5},         {"bad", 9},          {"empty", 9},
      {"big", 9},         {"missing", 9},       {"allbits", -1},     {"beyond", 9},       {"lowest", INT32_MIN},
      {"pastlowest", 9},  {"highest", INT32_MAX}, {"pasthighest", 9}, {"sign", 9},        {"prefix", 9},
      {"blanks", 42},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(ini.ReadInteger("s", key, 9), expected) << key;
  EXPECT_EQ(ini.ReadString("s", "quoted", ""), "a b");
  // A file that does not exist reads as empty and raises no error.
  EXPECT_EQ(TIniFile(Path("absent.ini")).ReadInteger("s", "hex", 10), 10);
}

TEST_F(IniFileTest, LongValuesStopAt2047CodePoints) {
  const std::string file = Path("long.ini");
  std::string wide;
  // Each "あ" takes 3 bytes in UTF-8, so 2047 characters come to 6141 bytes.
  for (int i = 0; i < 3000; ++i) wide += "あ";
  Write(file, "[s]\nascii=" + std::string(3000, 'x') + "\nwide=" + wide + "\n");
  const TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("s", "ascii", "").size(), 2047u);
  EXPECT_EQ(ini.ReadString("s", "wide", "").size(), 2047u * 3) << "counted in characters, never cut inside one";
}

TEST_F(IniFileTest, EveryValueWithoutALineBreakSurvivesTheRoundTrip) {
  // The file does not exist yet; the first write creates it.
  TIniFile ini(Path("paths.ini"));
  for (const std::string& value : std::vector<std::string>{"/写真/2023 年", " leading blank", "trailing blank\t", "\"quoted\"", "", "a=b ; c [d]",
                                  "\"", "\xff\xfe broken UTF-8"}) {
    ini.WriteString("filOrZipMode", "zipFilMei", value);
    EXPECT_EQ(ini.ReadString("filOrZipMode", "zipFilMei", "default"), value);
  }
  // Repeated writes to one key leave one section holding one key. A file created this way uses LF
  // line breaks.
  EXPECT_EQ(Read(Path("paths.ini")), "[filOrZipMode]\nzipFilMei=\xff\xfe broken UTF-8\n");
}

TEST_F(IniFileTest, WhatWouldBreakTheLinesIsRefused) {
  const std::string file = Path("s.ini");
  Write(file, "[s]\nk=1\n");
  TIniFile ini(file);
  // A value with a line break, a key containing '=', an empty key and a section name containing
  // ']' are all refused. The check after these calls shows the file was left untouched.
  EXPECT_THROW(ini.WriteString("s", "k", "two\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("s", "k=x", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("s", "", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("s]x", "k", "1"), EIniFileException);
  EXPECT_EQ(Read(file), "[s]\nk=1\n");
}

TEST_F(IniFileTest, AWriteKeepsPermissionsAndLinksAndLeavesNothingBeside) {
  const std::string file = Path("real.ini");
  Write(file, "[s]\nk=1\n");
  ::chmod(file.c_str(), 0640);
  // The write goes through a link. The link must stay a link, and the real file must keep its
  // content layout and its mode of 0640.
  std::filesystem::create_symlink(file, Path("link.ini"));
  TIniFile(Path("link.ini")).WriteInteger("s", "k", 2);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
  EXPECT_EQ(Read(file), "[s]\nk=2\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // With umask 022, a new file gets 0666 & ~022 = 0644.
  const mode_t old = ::umask(022);
  TIniFile(Path("new.ini")).WriteString("s", "k", "v");
  ::umask(old);
  ASSERT_EQ(::stat(Path("new.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u) << "a new file gets what any new file of the user gets";
  // Only the three expected names remain, so no temporary file was left beside them.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"link.ini", "new.ini", "real.ini"}));
}

// A process that has ended (and been waited for), and one that runs until it is killed.
pid_t EndedProcess() {
  // The child ends at once and is waited for, so the returned pid belongs to a process that has
  // ended.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}
pid_t RunningProcess() {
  // The child sleeps in pause() until the test kills it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  return child;
}

TEST_F(IniFileTest, WritesCutOffByTheEndOfTheirProcessAreClearedAndLiveOnesKept) {
  std::filesystem::create_directories(Path("real"));
  Write(Path("real/Tovasel.ini"), "[form]\ntop=1\n");
  std::filesystem::create_symlink(Path("real/Tovasel.ini"), Path("Tovasel.ini"));
  const std::string ended = std::to_string(EndedProcess());
  const pid_t running = RunningProcess();
  // Writes of Tovasel.ini go through files named ".Tovasel.ini.PID.COUNT.tmp" in the target's
  // folder.
  const auto temporary = [](const std::string& writer, const std::string& count) {
    return ".Tovasel.ini." + writer + "." + count + ".tmp";
  };
  const std::vector<std::string> cleared = {temporary(ended, "0"), temporary(ended, "17")};
  // The kept names either belong to a live process or this one, or do not fit the pattern exactly:
  // a missing or non-numeric count, a signed pid, a missing leading dot, an added suffix or
  // another file's name.
  std::vector<std::string> kept = {
      "Tovasel.ini",
      temporary(std::to_string(running), "0"),   // its write may be going on now
      temporary(std::to_string(::getpid()), "3"),  // this process's own
      ".Other.ini." + ended + ".0.tmp",          // another file's
      ".Tovasel.ini." + ended + ".tmp",
      ".Tovasel.ini." + ended + ".x.tmp",
      ".Tovasel.ini.-" + ended + ".0.tmp",
      "Tovasel.ini." + ended + ".0.tmp",
      temporary(ended, "0") + ".bak",
  };
  for (const std::string& name : cleared) Write(Path("real/" + name), "[form]\n");
  for (const std::string& name : kept)
    if (name != "Tovasel.ini") Write(Path("real/" + name), "[form]\n");
  // This file lies beside the link rather than in real/, where the link's target is. It must
  // survive, because clearing looks only in the target's folder.
  Write(Path(temporary(ended, "1")), "");  // beside the link: not where its writes go

  TIniFile(Path("Tovasel.ini")).ClearInterruptedWrites();
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("real"))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::sort(kept.begin(), kept.end());
  // The directory order is unspecified, so both lists are compared sorted.
  EXPECT_EQ(names, kept);
  EXPECT_EQ(Read(Path("Tovasel.ini")), "[form]\ntop=1\n");
  EXPECT_TRUE(std::filesystem::exists(Path(temporary(ended, "1"))));
  TIniFile(Path("missing/Tovasel.ini")).ClearInterruptedWrites();  // no folder: nothing to do, no error
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenRaisesAndKeepsTheOldOne) {
  const std::string missing = Path("no/such/folder/a.ini");
  try {
    TIniFile(missing).WriteInteger("s", "k", 2);
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& error) {
    // The message names the path exactly as it was given.
    EXPECT_EQ(error.Message(), "Unable to write to " + missing);
  }

  std::filesystem::create_directories(Path("locked"));
  const std::string file = Path("locked/a.ini");
  Write(file, "[s]\nk=1\n");
  ::chmod(Path("locked").c_str(), 0500);
  // Root can still write to a read-only folder, so the check runs only if the lock really holds.
  const bool lockable = ::access(Path("locked").c_str(), W_OK) != 0;
  if (lockable) {
    EXPECT_THROW(TIniFile(file).WriteInteger("s", "k", 2), EIniFileException);
    EXPECT_EQ(Read(file), "[s]\nk=1\n");
  }
  ::chmod(Path("locked").c_str(), 0700);
  if (!lockable) GTEST_SKIP() << "running as root: a read-only folder does not stop the write";
}

}  // namespace
