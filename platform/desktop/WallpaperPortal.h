#pragma once
// Setting the wallpaper through the XDG desktop portal (org.freedesktop.portal.Wallpaper): the file
// goes over the session bus as an open descriptor, and the portal answers later, on a request object
// of its own, whether the wallpaper was set, the user cancelled, or it failed. The desktop behind the
// portal may show the user a preview first, so the answer can take as long as the user does.

#include "platform/desktop/Wallpaper.h"

#include <chrono>
#include <optional>

class QProcessEnvironment;
class QString;

// The session bus of Environment: DBUS_SESSION_BUS_ADDRESS, else the per-user bus socket in
// XDG_RUNTIME_DIR; "" when there is neither.
QString SessionBusAddress(const QProcessEnvironment& Environment);

// Asks the portal on the bus at BusAddress to make the file at Path (absolute) the desktop's
// background and waits for its answer, at most AnswerTimeout. Nothing when no portal with the wallpaper
// interface is on that bus (or no bus at all), so that the caller can try another way. Blocks: call it
// off the window's thread. Any thread will do; it runs an event loop of its own while it waits, and so
// needs a QCoreApplication.
std::optional<TWallpaperResult> SetWallpaperThroughPortal(const QString& Path, const QString& BusAddress,
                                                          std::chrono::milliseconds AnswerTimeout);
