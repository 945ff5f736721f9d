#pragma once
// What the decoding process's tests share: a folder of their own, the per-user registry file that
// names a module folder for the decoding process to search first, pictures made by ImageMagick,
// and waiting on the event loop for a client's answers.

#include "decoding/DecoderClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace decodertest {

inline std::string HostileModuleFolder() { return TOVASEL_HOSTILE_MODULE_DIR; }
inline std::string HostileModule(const std::string& Variant) { return HostileModuleFolder() + "/tvhostile-" + Variant + ".spi"; }

// Runs a shell command; the test fails when it does.
inline void RunShell(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }

inline void WriteFile(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

// A folder for one test with a per-user registry that names ModuleFolder under the module key, so
// that a decoding process started now searches it before the program's own folder.
class TDecoderTestFolder {
public:
  explicit TDecoderTestFolder(const std::string& ModuleFolder) {
    setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    std::filesystem::create_directories(Path("config/Tovasel"));
    WriteFile(Path("config/Tovasel/registry.ini"), "[Software\\Morvath\\Susie2\\Plugin]\nFolder=" + ModuleFolder + "\n");
  }
  ~TDecoderTestFolder() { unsetenv("XDG_CONFIG_HOME"); }
  std::string Path(const std::string& Name) const { return FFolder.filePath(QString::fromStdString(Name)).toStdString(); }
  std::string ScratchFolder() const { return Path("temp"); }
  TDecoderOptions Options() const { return TDecoderOptions{.Program = "", .ScratchFolder = ScratchFolder()}; }

private:
  QTemporaryDir FFolder;
};

// Answers as they come, waited for on the event loop.
class TAnswers {
public:
  TDecoderClient::TDone Collector() {
    return [this](TDecodedPicture& Picture) {
      FLast = std::move(Picture);
      ++FCount;
      if (FLoop) FLoop->quit();
    };
  }
  // Runs the event loop until an answer has come that had not come before, or TimeoutMs have passed.
  bool Wait(int TimeoutMs = 20000) {
    if (FCount > FWaited) return ++FWaited, true;
    QEventLoop loop;
    FLoop = &loop;
    QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    FLoop = nullptr;
    if (FCount > FWaited) return ++FWaited, true;
    return false;
  }
  int Count() const { return FCount; }
  TDecodedPicture& Last() { return *FLast; }

private:
  std::optional<TDecodedPicture> FLast;
  int FCount = 0;
  int FWaited = 0;
  QEventLoop* FLoop = nullptr;
};

// Decodes Path and waits for the answer.
inline TDecodedPicture DecodeNow(TDecoderClient& Client, const std::string& Path) {
  TAnswers answers;
  Client.Decode(Path, TDecodeSize::Full, answers.Collector());
  EXPECT_TRUE(answers.Wait()) << "no answer for " << Path;
  return answers.Count() ? std::move(answers.Last()) : TDecodedPicture{};
}

}  // namespace decodertest
