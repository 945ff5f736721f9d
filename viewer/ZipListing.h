#pragma once
// The image entries of a ZIP file. Every entry is extracted once into the scratch folder and deleted
// again, as showing one would, so an entry that cannot be extracted stops the listing there.

#include <functional>
#include <string>

// Whether an entry's extension is one of the listed ones, letter case counting (x.JPG is not).
bool IsListedImage(const std::string& EntryName);

// Calls OnEntry(name, listed) for every entry in the archive's order, after it was extracted and
// before it is deleted. Raises what the ZIP facility raises; entries met before stay reported.
void ListZipEntries(const std::string& Archive, const std::string& ScratchFolder,
                    const std::function<void(const std::string& Name, bool Listed)>& OnEntry);
