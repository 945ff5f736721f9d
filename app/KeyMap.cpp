// The window's keys. Modifiers are not looked at: Shift, Ctrl or Alt with a key act as the key alone.

#include "app/Form_Tovasel.h"

#include <QAction>

// Takes the bare Qt key code; a key with no case below does nothing.
void TForm_Tovasel::myKeyDown(int Key) {
  switch (Key) {
    case Qt::Key_F: acOpenExecute(); break;
    case Qt::Key_Left: ShowPrevious(); break;
    case Qt::Key_Right: ShowNext(); break;
    case Qt::Key_PageUp: ShowFirst(); break;
    case Qt::Key_PageDown: ShowLast(); break;
    case Qt::Key_Home: ShowFirst(); break;
    case Qt::Key_End: ShowLast(); break;
    case Qt::Key_F11: ToggleFullScreen(); break;
    // Escape only leaves fullscreen, and LeaveFullScreen returns at once when the window is not
    // fullscreen.
    case Qt::Key_Escape: LeaveFullScreen(); break;
    case Qt::Key_Delete: DeleteShownFile(); break;
    // Both Plus and Equal zoom in, so the unshifted key of a layout with + above = works too.
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    case Qt::Key_1: ZoomActualPixels(); break;
    case Qt::Key_0: ZoomFit(); break;
    // These go through their actions' trigger, reaching whatever those actions are connected to.
    case Qt::Key_K: acKabe->trigger(); break;
    case Qt::Key_C: bmpToClip(); break;
    case Qt::Key_S: slideOnOff(); break;
    case Qt::Key_T: sbtnTimeClick(); break;
    case Qt::Key_M: acThumb->trigger(); break;
    case Qt::Key_V: acLiView->trigger(); break;
    case Qt::Key_A: ShowAbout(); break;
    default: break;
  }
}
