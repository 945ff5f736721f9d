#pragma once
// The folder scan: every file of a folder's whole tree whose name matches one of the masks, in the
// listing's order (depth first, a subfolder's files at the place of its entry).

#include <functional>
#include <string>
#include <vector>

// Masks: ";"-separated wildcards, matched against bare file names without regard to case. OnMatched,
// when given, is called with each matching file's full path as it is met, in the listing's order (what
// it raises ends the scan). Raises what the folder listing raises for a folder that does not exist.
std::vector<std::string> MyGetFiles(const std::string& Folder, const std::string& Masks,
                                    const std::function<void(const std::string& Path)>& OnMatched = {});
