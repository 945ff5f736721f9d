/*
 * Maps TViewerSettings onto two sections of an ini file: the window geometry under form, the
 * opened mode and path under filOrZipMode.
 */
#include "viewer/ViewerSettings.h"

#include "platform/files/IniFile.h"

namespace {

constexpr const char* kForm = "form";
constexpr const char* kMode = "filOrZipMode";

}  // namespace

TViewerSettings TViewerSettings::Read(const std::string& FileName) {
  const TIniFile ini(FileName);
  // A default-built object supplies every fallback, so the header's initializers are the only
  // defaults.
  const TViewerSettings defaults;
  TViewerSettings settings;
  settings.top = ini.ReadInteger(kForm, "top", defaults.top);
  settings.left = ini.ReadInteger(kForm, "left", defaults.left);
  settings.height = ini.ReadInteger(kForm, "height", defaults.height);
  settings.width = ini.ReadInteger(kForm, "width", defaults.width);
  settings.filOrZip = ini.ReadInteger(kMode, "filOrZip", defaults.filOrZip);
  settings.zipFilMei = ini.ReadString(kMode, "zipFilMei", defaults.zipFilMei);
  return settings;
}

void TViewerSettings::Write(const std::string& FileName) const {
  // Write uses the same sections and keys as Read; a key renamed in one must be renamed in the
  // other.
  TIniFile ini(FileName);
  ini.WriteInteger(kForm, "top", top);
  ini.WriteInteger(kForm, "left", left);
  ini.WriteInteger(kForm, "height", height);
  ini.WriteInteger(kForm, "width", width);
  ini.WriteInteger(kMode, "filOrZip", filOrZip);
  ini.WriteString(kMode, "zipFilMei", zipFilMei);
}
