#pragma once
// A model with its messages and captions recorded, and a folder of the test's own to list.

#include "viewer/ViewerModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

struct TRecordedEvents {
  std::vector<std::string> Messages;
  std::vector<std::string> Captions;
};

class ModelTest : public testing::Test {
protected:
  void SetUp() override {
    FRoot = std::filesystem::temp_directory_path() /
            ("tovasel-model-" + std::to_string(::getpid()) + "-" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot);
    Model.FirstShow(Path("data"));
  }
  void TearDown() override { std::filesystem::remove_all(FRoot); }

  std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }
  // A file with some content, its folders made as needed.
  std::string File(const std::string& relative, const std::string& content = "x") const {
    const std::filesystem::path path = FRoot / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // Runs a shell command in a folder of the test's own; true when it succeeded.
  bool RunIn(const std::string& folder, const std::string& command) const {
    return std::system(("cd '" + Path(folder) + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
  }

  TRecordedEvents Events;
  TViewerModel Model{TViewerEvents{[this](const std::string& Text) { Events.Messages.push_back(Text); },
                                   [this](const std::string& Text) { Events.Captions.push_back(Text); }}};

private:
  std::filesystem::path FRoot;
};
