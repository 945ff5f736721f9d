#include "platform/files/ProgramFolders.h"

#include <filesystem>

namespace {

// Modules go here under an installation's prefix (the install rules of plugins/ and app/).
constexpr const char* kModuleFolder = "lib/tovasel";
// An install puts this file beside the program (the install rules of app/).
constexpr const char* kInstalledMark = "installed";

}  // namespace

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::filesystem::current_path(error).string();
  return executable.parent_path().string();
}

bool IsInstalledCopy(const std::string& programFolder) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(programFolder) / kInstalledMark, error);
}

std::string SystemModuleFolder() { return (std::filesystem::path("/usr") / kModuleFolder).string(); }

std::string InstallationModuleFolder() {
  const std::filesystem::path program(ExecutableFolder());
  const bool installed = program.filename() == "tovasel" && program.parent_path().filename() == "lib";
  const std::filesystem::path prefix = installed ? program.parent_path().parent_path() : program.parent_path();
  return (prefix / kModuleFolder).string();
}
