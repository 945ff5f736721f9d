/*
 * Lists a ZIP archive's entries and orders entry names as a folder listing would.
 * SortInListingOrder keys each name by its slash-separated parts, and ListZipEntries reports every
 * name first, then tests each entry and reports whether it is listed.
 */
#include "viewer/ZipListing.h"

#include "platform/files/DirectoryListing.h"
#include "platform/files/PathText.h"
#include "platform/zip/ZipFile.h"
#include "viewer/ViewerTables.h"

#include <algorithm>

bool IsListedImage(const std::string& EntryName) {
  const std::string extension = ExtensionPart(EntryName);
  return std::find(gazoExt.begin(), gazoExt.end(), extension) != gazoExt.end();
}

void SortInListingOrder(std::vector<std::string>& EntryNames) {
  // Each name as its folders and file name, each keyed as the listing keys names.
  using TPathKey = std::vector<std::pair<std::u16string, std::string>>;
  // For example, "x/b.jpg" becomes two parts, "x" and "b.jpg", each keyed by NameOrderKey; a name
  // ending in a slash gets an empty last part.
  const auto keyOf = [](const std::string& name) {
    TPathKey key;
    size_t start = 0;
    for (;;) {
      const size_t slash = name.find('/', start);
      const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      key.emplace_back(NameOrderKey(part), part);
      if (slash == std::string::npos) return key;
      start = slash + 1;
    }
  };
  std::vector<std::pair<TPathKey, std::string>> keyed;
  keyed.reserve(EntryNames.size());
  for (std::string& name : EntryNames) keyed.emplace_back(keyOf(name), std::move(name));
  // Vectors compare part by part, so entries sharing a folder sort together, and the raw part text
  // breaks ties between equal order keys.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Every slot was emptied by the move, so each is refilled.
  for (size_t i = 0; i < keyed.size(); ++i) EntryNames[i] = std::move(keyed[i].second);
}

void ListZipEntries(const std::string& Archive, const std::function<void(const std::vector<std::string>& Names)>& OnNames,
                    const std::function<void(const std::string& Name, bool Listed)>& OnEntry) {
  TZipFile zip;
  zip.Open(Archive, zmRead);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(zip.FileCount()));
  for (int i = 0; i < zip.FileCount(); ++i) names.push_back(zip.FileName(i));
  OnNames(names);
  for (const std::string& name : names) {
    zip.Test(name);
    OnEntry(name, IsListedImage(name));
  }
}
