// Fullscreen: the tool bar, the list and the bottom area hide, and the picture area fills the screen;
// the picture is fitted to it as to the window (the resize redraws it). Leaving brings the window back
// as it was, maximised or not; while fullscreen, the window as it was is what the settings keep.

#include "app/Form_Tovasel.h"

void TForm_Tovasel::ToggleFullScreen() {
  if (isFullScreen()) {
    LeaveFullScreen();
    return;
  }
  WindowedFrame = frameGeometry();
  WindowedInside = geometry();
  for (QWidget* control : {Panel1, pnlLeft, pnlBottom}) control->hide();
  showFullScreen();
}

void TForm_Tovasel::LeaveFullScreen() {
  if (!isFullScreen()) return;
  for (QWidget* control : {Panel1, pnlLeft, pnlBottom}) control->show();
  setWindowState(windowState() & ~Qt::WindowFullScreen);
}
