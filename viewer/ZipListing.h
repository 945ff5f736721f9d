#pragma once
// The image entries of a ZIP file. Every entry is read once in memory through the checks extracting
// it would make (its name, method, size and CRC), so an entry that could not be shown stops the
// listing there; nothing is written.

#include <functional>
#include <string>
#include <vector>

// Whether an entry's extension is one of the listed ones, letter case counting (x.JPG is not).
bool IsListedImage(const std::string& EntryName);

// Puts entry names in the order a folder listing gives the same tree: folder by folder, names by the
// listing's key, a subfolder's entries at the place of the subfolder. Archivers on Windows store names
// so; those on Linux store the order the file system happened to return, which shuffles a comic's pages.
// Entries of the same name keep the archive's order.
void SortInListingOrder(std::vector<std::string>& EntryNames);

// Calls OnNames with every entry's name in the archive's order as soon as the archive is open (the
// names are known before any entry is checked), then OnEntry(name, listed) for every entry in that
// order, after it was checked. Raises what the ZIP facility raises; entries met before stay reported.
void ListZipEntries(const std::string& Archive, const std::function<void(const std::vector<std::string>& Names)>& OnNames,
                    const std::function<void(const std::string& Name, bool Listed)>& OnEntry);
