#include "ExtractedEntry.h"

#include "platform/zip/ZipFile.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* kOwnFolderPrefix = ".entry-";

// A new folder of this extraction's own in the scratch folder. Another extraction may remove the
// scratch folder when it empties it just as this one makes it, so a vanished folder is made again.
std::string MakeOwnFolder(const std::string& ScratchFolder) {
  int error = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ignored;
    std::filesystem::create_directories(ScratchFolder, ignored);
    std::string pattern = ScratchFolder + "/" + kOwnFolderPrefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data())) return name.data();
    error = errno;
    if (error != ENOENT) break;
  }
  throw EZipException("cannot create a folder in the scratch folder \"" + ScratchFolder + "\": " + std::strerror(error));
}

}  // namespace

TExtractedEntry::TExtractedEntry(const std::string& Archive, const std::string& Entry, const std::string& ScratchFolder)
    : FScratchFolder(ScratchFolder), FFolder(MakeOwnFolder(ScratchFolder)), FPath(FFolder + "/" + Entry) {
  try {
    TZipFile zip;
    zip.Open(Archive, zmRead);
    zip.Extract(Entry, FFolder, true);
  } catch (...) {
    Remove();
    throw;
  }
}

TExtractedEntry::~TExtractedEntry() { Remove(); }

void TExtractedEntry::Remove() const {
  std::error_code error;
  std::filesystem::remove_all(FFolder, error);     // links in it go themselves, never what they point to
  std::filesystem::remove(FScratchFolder, error);  // only an empty folder goes
}

void TExtractedEntry::RemoveLeftovers(const std::string& ScratchFolder) {
  std::error_code error;
  std::filesystem::directory_iterator folder(ScratchFolder, error);
  if (error) return;
  std::vector<std::filesystem::path> leftovers;
  for (const auto& item : folder)
    if (item.path().filename().string().starts_with(kOwnFolderPrefix) && item.is_directory(error) && !item.is_symlink(error))
      leftovers.push_back(item.path());
  for (const auto& leftover : leftovers) std::filesystem::remove_all(leftover, error);
  std::filesystem::remove(ScratchFolder, error);
}
