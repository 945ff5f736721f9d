#pragma once
// The viewer's window as the program builds it, over a settings file and a scratch folder of its own
// (so that earlier runs change nothing), with its decoding process. Settings, when given, are the
// settings file's text (for example a window of a large screen's size).

#include "app/Form_Tovasel.h"
#include "app/ImageControl.h"
#include "decoding/DecoderClient.h"

#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>
#include <string>

class TBenchWindow {
public:
  explicit TBenchWindow(const std::string& Path, const std::string& Settings = "")
      : FFolder(WithSettings(FScratch.path().toStdString(), Settings)),
        FDecoder(TDecoderOptions{.Program = {}, .ScratchFolder = ScratchFolderIn(FFolder)}),
        FWindow({Path}, TProgramFiles{FFolder + "/Tovasel.ini", FFolder}, FDecoder) {}

  TForm_Tovasel& Window() { return FWindow; }

  // Shows the window and calls Then once its first picture is decoded and shown and its listing has
  // ended: decoding runs in the decoding process, so no fixed wait is sure to be long enough.
  void ShowThen(std::function<void()> Then) {
    FWindow.show();
    auto* poll = new QTimer(&FWindow);
    QObject::connect(poll, &QTimer::timeout, &FWindow, [this, poll, Then = std::move(Then)] {
      if (FWindow.ListingInProgress() || FWindow.PicturePending() || FWindow.Image1->Picture.Width() <= 0) return;
      poll->deleteLater();
      poll->stop();
      Then();
    });
    poll->start(20);
  }

private:
  static std::string WithSettings(const std::string& folder, const std::string& settings) {
    if (!settings.empty()) std::ofstream(folder + "/Tovasel.ini") << settings;
    return folder;
  }

  const QTemporaryDir FScratch;
  const std::string FFolder;
  TDecoderClient FDecoder;
  TForm_Tovasel FWindow;
};

// The settings of a window the size of a 1920 x 1080 screen.
inline constexpr const char* kLargeScreenSettings = "[form]\ntop=0\nleft=0\nheight=1080\nwidth=1920\n";
