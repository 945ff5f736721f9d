#pragma once
// The built program as real processes: a copy of it and of its decoding process in a folder of the
// test's own (so that its settings file is the test's), with a runtime folder of its own, offscreen unless told otherwise.
// Every process it started is killed at the end if it still runs.

#include "platform/desktop/SingleInstance.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class TProgramCopy {
public:
  TProgramCopy() {
    EXPECT_TRUE(FTemp.isValid());
    const std::filesystem::path app = Path("app");
    std::filesystem::create_directories(app);
    std::filesystem::copy_file(TOVASEL_PATH, app / "Tovasel");
    std::filesystem::copy_file(TOVASEL_DECODER_PATH, app / "TovaselDecoder");
    std::filesystem::copy_file(TVKERNEL_PATH, app / std::filesystem::path(TVKERNEL_PATH).filename());
    std::filesystem::create_directories(Path("run"));
    std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
    // The test asks for the window the same way a second instance does.
    setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
  }
  ~TProgramCopy() {
    for (auto& process : FProcesses)
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
  }
  TProgramCopy(const TProgramCopy&) = delete;
  TProgramCopy& operator=(const TProgramCopy&) = delete;

  std::string Path(const std::string& relative) const { return FTemp.path().toStdString() + "/" + relative; }
  std::string SettingsFile() const { return Path("app/Tovasel.ini"); }

  // Starts the program; Environment's entries replace those of this process.
  QProcess& Launch(const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    merged.insert("QT_QPA_PLATFORM", "offscreen");
    merged.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
    merged.insert("XDG_CONFIG_HOME", QString::fromStdString(Path("config")));
    merged.insert(environment);
    process->setProcessEnvironment(merged);
    process->setProgram(QString::fromStdString(Path("app/Tovasel")));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(10000));
    FProcesses.push_back(std::move(process));
    return *FProcesses.back();
  }

  // Waits until a window answers under the class name.
  static bool WindowAppears() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
      if (FindWindow("TForm_Tovasel")) return true;
      QThread::msleep(50);
    }
    return false;
  }

  std::string Settings() const {
    std::ifstream in(SettingsFile());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteSettings(const std::string& content) const { std::ofstream(SettingsFile()) << content; }

private:
  QTemporaryDir FTemp;
  std::vector<std::unique_ptr<QProcess>> FProcesses;
};
