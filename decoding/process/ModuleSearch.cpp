/*
 * Filters the registry's module search through OnSearching, comparing each candidate file with the
 * skipped files by canonical path.
 */
#include "ModuleSearch.h"

#include <algorithm>
#include <filesystem>

namespace {

std::string SameFileName(const std::string& Path) {
  std::error_code error;
  // weakly_canonical resolves links and dot segments, so two spellings of one file compare equal;
  // on error the path is compared as given.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(Path, error);
  return error ? Path : canonical.string();
}

}  // namespace

std::string SearchModules(TSPIs& Registry, const std::vector<std::string>& Skipped) {
  std::vector<std::string> skipped;
  for (const std::string& module : Skipped) skipped.push_back(SameFileName(module));
  Registry.SetGraphicPreview(false);
  Registry.SetEnabledUnicodeAPI(false);
  Registry.SetSearchOptions({spsSusieDir, spsAppDir});
  Registry.OnSearching = [&skipped](TSPIs&, const std::string& FileName, bool& Accept) {
    Accept = std::find(skipped.begin(), skipped.end(), SameFileName(FileName)) == skipped.end();
  };
  try {
    Registry.Clear();
    Registry.Search("*.spi");
  } catch (const Exception& error) {
    // The handler captures the local list by reference, so it is removed on both ways out.
    Registry.OnSearching = nullptr;
    return error.Message();
  }
  Registry.OnSearching = nullptr;
  return "";
}
