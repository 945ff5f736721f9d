/*
 * Splits the mask text at each ';' and hands GetFiles a filter that accepts a file name when any
 * mask matches it. Each accepted path goes to OnMatched before it is accepted.
 */
#include "viewer/FolderListing.h"

#include "platform/files/DirectoryListing.h"

namespace {

std::vector<std::string> SplitMasks(const std::string& masks) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = masks.find(';', start);
    // Empty parts are kept: "*.jpg;" gives "*.jpg" and "", and an empty mask text gives one empty
    // part.
    parts.push_back(masks.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::vector<std::string> MyGetFiles(const std::string& Folder, const std::string& Masks,
                                    const std::function<void(const std::string& Path)>& OnMatched) {
  const std::vector<std::string> masks = SplitMasks(Masks);
  return GetFiles(Folder, [&masks, &OnMatched](const std::string& folder, const std::string& name) {
    for (const std::string& mask : masks)
      if (MatchesMask(name, mask)) {
        if (OnMatched) OnMatched(folder + "/" + name);
        return true;
      }
    return false;
  });
}
