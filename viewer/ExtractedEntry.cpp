/*
 * Extracts one ZIP entry into a scratch folder when constructed. On destruction it deletes the
 * file, and the folder if that is then empty. A failed extraction removes both before the error is
 * rethrown.
 */
#include "ExtractedEntry.h"

#include "platform/zip/ZipFile.h"

#include <filesystem>

TExtractedEntry::TExtractedEntry(const std::string& Archive, const std::string& Entry, const std::string& ScratchFolder)
    : FPath(ScratchFolder + "/" + Entry), FScratchFolder(ScratchFolder) {
  try {
    TZipFile zip;
    zip.Open(Archive, zmRead);
    zip.Extract(Entry, ScratchFolder, true);
  } catch (...) {
    Remove(FPath, FScratchFolder);
    throw;
  }
}

TExtractedEntry::~TExtractedEntry() { Remove(FPath, FScratchFolder); }

void TExtractedEntry::Remove(const std::string& Path, const std::string& ScratchFolder) {
  std::error_code error;
  std::filesystem::remove(Path, error);
  std::filesystem::remove(ScratchFolder, error);  // only an empty folder goes
}
