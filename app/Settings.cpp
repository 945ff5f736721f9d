// The settings file: where the window is and how large, and what was opened last. The window takes its
// place and size from it before it is first shown, the mode and the path at the first show; all of it
// is written at every close request.

#include "app/Form_Tovasel.h"
#include "platform/files/IniFile.h"
#include "viewer/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// The areas of the screens a window may cover, the primary first.
std::vector<QRect> ScreenAreas() {
  std::vector<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
  return areas;
}

// A Wayland client can neither place its window nor learn where it is: there only the size is ours.
bool WindowPlacesItself() { return !QGuiApplication::platformName().startsWith("wayland"); }

}  // namespace

std::string TForm_Tovasel::SettingsFileName() const { return FFiles.SettingsFile; }

void TForm_Tovasel::iniFormSet() {
  const TViewerSettings settings = TViewerSettings::Read(SettingsFileName());
  const QRect placed = PlacedOnScreens({settings.left, settings.top}, {settings.width, settings.height}, ScreenAreas());
  // The window does not exist on the screen yet: a move now places its frame (the window manager puts
  // the frame where it is asked to), a resize sizes its inside.
  if (WindowPlacesItself()) move(placed.topLeft());
  resize(placed.size());
}

void TForm_Tovasel::iniYomu() {
  // What a write cut off by the end of its process left beside the file goes now.
  TIniFile(SettingsFileName()).ClearInterruptedWrites();
  Model.ApplySettings(TViewerSettings::Read(SettingsFileName()));
}

void TForm_Tovasel::iniKaku() {
  // A maximised window's bounds are what it covers now; the state itself is not kept. A fullscreen
  // window keeps what it was before. What is written
  // lies on a screen: the frame is placed on one, and the inside loses what the frame had to lose.
  const QRect frame = isFullScreen() ? WindowedFrame : frameGeometry();
  const QRect inside = isFullScreen() ? WindowedInside : geometry();
  const QRect placed = PlacedOnScreens(frame.topLeft(), frame.size(), ScreenAreas());
  TViewerSettings settings;
  if (WindowPlacesItself()) {
    settings.top = placed.top();
    settings.left = placed.left();
  } else {
    // Where the window stood the last time it could be placed stays for the next time it can.
    const TViewerSettings before = TViewerSettings::Read(SettingsFileName());
    settings.top = before.top;
    settings.left = before.left;
  }
  settings.height = inside.height() - (frame.height() - placed.height());
  settings.width = inside.width() - (frame.width() - placed.width());
  Model.StoreSettings(settings);
  settings.Write(SettingsFileName());
}
