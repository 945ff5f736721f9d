#include "viewer/ZipListing.h"

#include "platform/files/PathText.h"
#include "platform/zip/ZipFile.h"
#include "viewer/ExtractedEntry.h"
#include "viewer/ViewerTables.h"

#include <algorithm>

bool IsListedImage(const std::string& EntryName) {
  const std::string extension = ExtensionPart(EntryName);
  return std::find(gazoExt.begin(), gazoExt.end(), extension) != gazoExt.end();
}

void ListZipEntries(const std::string& Archive, const std::string& ScratchFolder,
                    const std::function<void(const std::string& Name, bool Listed)>& OnEntry) {
  TZipFile zip;
  zip.Open(Archive, zmRead);
  for (int i = 0; i < zip.FileCount(); ++i) {
    const std::string name = zip.FileName(i);
    zip.Extract(name, ScratchFolder, true);
    OnEntry(name, IsListedImage(name));
    TExtractedEntry::Remove(ScratchFolder + "/" + name, ScratchFolder);
  }
}
