// The settings file: the window's position and size and what was opened last, read once at the first
// show and written at every close request.

#include "app/Form_Tovasel.h"

#include <QGuiApplication>
#include <QScreen>

std::string TForm_Tovasel::SettingsFileName() const { return FFiles.SettingsFile; }

void TForm_Tovasel::iniYomu() {
  const TViewerSettings settings = TViewerSettings::Read(SettingsFileName());
  // The stored values are the window's outer bounds, frame included.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const int frameWidth = frame.width() - client.width();
  const int frameHeight = frame.height() - client.height();
  move(settings.left, settings.top);
  resize(std::max(1, settings.width - frameWidth), std::max(1, settings.height - frameHeight));
  Model.ApplySettings(settings);
  iniFormSet();
}

void TForm_Tovasel::iniFormSet() {
  // The monitors are taken to stand side by side in one row.
  int totalWidth = 0;
  int greatestHeight = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    totalWidth += screen->geometry().width();
    greatestHeight = std::max(greatestHeight, screen->geometry().height());
  }
  const QRect frame = frameGeometry();
  int left = frame.left();
  int top = frame.top();
  if (left + frame.width() > totalWidth) left = 50;
  if (top + frame.height() > greatestHeight) top = 50;
  if (left != frame.left() || top != frame.top()) move(left, top);
}

void TForm_Tovasel::iniKaku() {
  // A maximised window's bounds are what it covers now; the state itself is not kept.
  const QRect frame = frameGeometry();
  TViewerSettings settings;
  settings.top = frame.top();
  settings.left = frame.left();
  settings.height = frame.height();
  settings.width = frame.width();
  Model.StoreSettings(settings);
  settings.Write(SettingsFileName());
}
