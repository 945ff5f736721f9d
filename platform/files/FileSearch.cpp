/*
 * Lists one folder without descending into subfolders. Keeps the regular files whose names do not
 * start with '.' and that match the mask. Orders them by NameOrderKey, with ties broken by byte
 * order, exactly as GetFiles orders each folder.
 */
#include "platform/files/FileSearch.h"

#include "platform/files/DirectoryListing.h"

#include <algorithm>
#include <filesystem>

std::vector<std::string> FindFiles(const std::string& Folder, const std::string& Pattern) {
  struct TFound {
    std::u16string Key;
    std::string Name;
  };
  std::vector<TFound> found;
  std::error_code error;
  // An error opening or advancing the iterator ends the loop, so an unreadable folder gives
  // nothing and a failure midway returns the names found so far, sorted.
  for (std::filesystem::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    // Entries whose type cannot be read are skipped.
    if (!it->is_regular_file(typeError)) continue;
    if (MatchesMask(name, Pattern)) found.push_back({NameOrderKey(name), std::move(name)});
  }
  // The listing's order, ties included.
  std::sort(found.begin(), found.end(),
            [](const TFound& a, const TFound& b) { return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name; });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (TFound& entry : found) names.push_back(std::move(entry.Name));
  return names;
}
