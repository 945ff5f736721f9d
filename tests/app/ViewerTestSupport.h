#pragma once
// The viewer's window on the offscreen platform, started as the program starts it, with its settings
// file and scratch folder in a folder of the test's own and its message boxes recorded.

#include "app/Form_Tovasel.h"
#include "decoding/DecoderClient.h"
#include "platform/desktop/MessageBox.h"
#include "app/ImageControl.h"
#include "app/ZoomView.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// Waits until the viewer's window that Widget is in has ended its listing, has the shown picture back
// from the decoding process and has finished the step.
inline void SettleWindowOf(QWidget* widget) {
  if (const auto* window = dynamic_cast<const TForm_Tovasel*>(widget->window())) {
    EXPECT_TRUE(QTest::qWaitFor([window] { return !window->ListingInProgress() && !window->PicturePending(); }, 20000));
  }
}

// Sends a wheel turn to the widget under a point of Target, as the platform does, and waits for what
// it shows.
inline void Wheel(QWidget* target, int delta) {
  const QPoint local(target->width() / 2, target->height() / 2);
  QWidget* under = target->childAt(local) ? target->childAt(local) : target;
  const QPoint at = under->mapFrom(target, local);
  QWheelEvent event(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(under, &event);
  SettleWindowOf(target);
}

// A key press where the platform delivers it: to the focused control, else to the window; then waits
// for what it shows.
inline void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
  SettleWindowOf(window);
}

class ViewerTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FTemp.isValid());
    FPreviousHandler = SetMessageBoxHandler([this](const std::string&, const std::string& text, TMessageBoxIcon) {
      Messages.push_back(text);
    });
  }
  void TearDown() override {
    End();
    SetMessageBoxHandler(FPreviousHandler);
  }

  std::string Root() const { return FTemp.path().toStdString(); }
  std::string Path(const std::string& relative) const { return Root() + "/" + relative; }
  TProgramFiles Files() const { return TProgramFiles{Path("Tovasel.ini"), Path("data")}; }

  // A BMP picture of one colour, its folders made as needed.
  std::string Picture(const std::string& relative, int width = 40, int height = 30, QColor color = Qt::red) const {
    const std::string path = Path(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
    return path;
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Path(relative)).parent_path());
    std::ofstream(Path(relative), std::ios::binary) << content;
  }
  void WriteSettings(const std::string& content) const { WriteFile("Tovasel.ini", content); }
  std::string Settings() const {
    std::ifstream in(Path("Tovasel.ini"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Creates and shows the window with these command-line arguments, with a decoding process of its
  // own started first as the program starts it, and waits for the first picture; the window keeps a
  // size of its own so that fitted sizes are the same on every machine.
  // Settled unless told not to: the listing ended and the first picture shown.
  TForm_Tovasel& Start(std::vector<std::string> arguments = {}, bool settled = true) {
    if (!std::filesystem::exists(Path("Tovasel.ini")))
      WriteSettings("[form]\ntop=0\nleft=0\nheight=600\nwidth=1000\n");
    Window.reset();  // one window, and one decoding process, at a time
    Decoder.reset();
    Decoder = std::make_unique<TDecoderClient>(TDecoderOptions{
        .Program = {}, .ScratchFolder = ScratchFolderIn(Files().DataFolder), .TimeLimitMs = DecoderTimeLimitMs});
    Window = std::make_unique<TForm_Tovasel>(std::move(arguments), Files(), *Decoder);
    Window->show();
    Window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    if (settled) Settle();
    return *Window;
  }
  // Waits until the listing has ended and the shown picture has arrived from the decoding process and
  // the step has finished.
  void Settle() const { SettleWindowOf(Window.get()); }

  // Closes the window and ends its decoding process, as the program ends.
  void End() {
    Window.reset();
    Decoder.reset();
  }
  // The decoding process keeps the scratch folder, empty, while it runs: nothing else may be in it.
  bool ScratchFolderHoldsNothing() const {
    const std::string scratch = ScratchFolderIn(Files().DataFolder);
    return !std::filesystem::exists(scratch) || std::filesystem::is_empty(scratch);
  }

  std::vector<std::string> Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < Window->ListBox1->count(); ++i) items.push_back(Window->ListBox1->item(i)->text().toStdString());
    return items;
  }
  std::string Banme() const { return Window->lblBanme->text().toStdString(); }
  std::string Okisa() const { return Window->lblOkisa->text().toStdString(); }
  std::string Filmei() const { return Window->lblFilmei->text().toStdString(); }
  // The colour in the middle of what is on screen.
  QColor ShownColor() const {
    const QImage shown = Window->Image2->grab().toImage();
    return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
  }

  // How long the decoding process may take for a picture before it is cut off.
  int DecoderTimeLimitMs = kDecodeTimeLimitMs;
  std::unique_ptr<TDecoderClient> Decoder;
  std::unique_ptr<TForm_Tovasel> Window;
  std::vector<std::string> Messages;

private:
  QTemporaryDir FTemp;
  TMessageBoxHandler FPreviousHandler;
};
