/*
 * Decides where this copy keeps its settings and data. That is beside the executable when it is
 * not an installed copy, and otherwise in per-user folders taken from the XDG variables.
 */
#include "platform/desktop/UserFolders.h"

#include "platform/files/ProgramFolders.h"

#include <cstdlib>
#include <filesystem>

namespace {

// $<Variable>/tovasel, or ~/<Fallback>/tovasel when the variable is unset or not absolute.
std::string UserFolder(const char* variable, const char* fallback) {
  std::filesystem::path base;
  // Without HOME, the system temporary folder becomes the base.
  if (const char* value = std::getenv(variable); value && value[0] == '/')
    base = value;
  else if (const char* home = std::getenv("HOME"))
    base = std::filesystem::path(home) / fallback;
  else
    base = std::filesystem::temp_directory_path();
  const std::filesystem::path folder = base / "tovasel";
  std::error_code error;
  // Creation errors are ignored, so the path is returned even when the folder could not be made.
  std::filesystem::create_directories(folder, error);
  return folder.string();
}

std::string ExecutableName() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // The stem drops the extension, so /opt/viewer/viewer.bin gives the settings file viewer.ini;
  // when the link cannot be read, the name Tovasel is used.
  return error ? std::string("Tovasel") : executable.stem().string();
}

}  // namespace

TProgramFiles TProgramFiles::OfThisProgram() {
  const std::string folder = ExecutableFolder();
  const bool portable = !IsInstalledCopy(folder);
  return TProgramFiles{(portable ? folder : UserFolder("XDG_CONFIG_HOME", ".config")) + "/" + ExecutableName() + ".ini",
                       portable ? folder : UserFolder("XDG_CACHE_HOME", ".cache")};
}
