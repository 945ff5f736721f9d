#include "viewer/Listing.h"

#include "platform/files/PathText.h"
#include "viewer/FolderListing.h"
#include "viewer/ZipListing.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Counts what a listing meets, says the count to the reports now and then, and stops the listing
// when it was cancelled.
class TListingCounter {
public:
  explicit TListingCounter(const TListingReports& Reports) : FReports(Reports) {}

  void Met() {
    if (FReports.Cancelled && FReports.Cancelled()) throw EListingCancelled("the listing was superseded");
    ++FCount;
    if (!FReports.OnCounted) return;
    // Often enough to read as moving, seldom enough to cost the window nothing.
    const auto now = std::chrono::steady_clock::now();
    if (now - FSaid < std::chrono::milliseconds(50)) return;
    FSaid = now;
    FReports.OnCounted(FCount);
  }

private:
  const TListingReports& FReports;
  int32_t FCount = 0;
  std::chrono::steady_clock::time_point FSaid{};
};

// Scans a folder's tree, at most Limit entries. The scan meets files in the listing's order, so the
// first it meets is the first entry: said to OnFirstKnown when SayFirst.
void ListFolderTree(TListing& Listing, const std::string& Folder, const std::string& GazoMask, size_t Limit,
                    bool SayFirst, const TListingReports& Reports) {
  TListingCounter counter(Reports);
  Listing.ListFolda = Folder;
  // The whole tree is scanned before anything is listed.
  Listing.GazoFiles = MyGetFiles(Folder, GazoMask, [&](const std::string& path) {
    counter.Met();
    if (SayFirst && Reports.OnFirstKnown) Reports.OnFirstKnown(path);
    SayFirst = false;
  });
  const size_t listed = std::min(Limit, Listing.GazoFiles.size());
  Listing.Entries.assign(Listing.GazoFiles.begin(), Listing.GazoFiles.begin() + static_cast<std::ptrdiff_t>(listed));
  Listing.LimitReached = listed == Limit;
}

void filMeiFromZip(TListing& Listing, const std::string& Archive, const TListingReports& Reports) {
  TListingCounter counter(Reports);
  ListZipEntries(
      Archive,
      [&Reports](const std::vector<std::string>& names) {
        if (!Reports.OnFirstKnown) return;
        std::vector<std::string> listed;
        std::copy_if(names.begin(), names.end(), std::back_inserter(listed), IsListedImage);
        SortInListingOrder(listed);
        if (!listed.empty()) Reports.OnFirstKnown(listed.front());
      },
      [&](const std::string& name, bool listed) {
        counter.Met();
        if (listed) Listing.Entries.push_back(name);
        Listing.Caption = Archive;
      });
  SortInListingOrder(Listing.Entries);
  Listing.GazoBan = 0;
}

// Runs a listing, keeping what it met before an error with the error; a cancelled listing goes on up.
template <typename TWork>
TListing Listed(THyoujiMode Mode, TWork&& Work) {
  TListing listing;
  listing.Mode = Mode;
  try {
    Work(listing);
  } catch (const EListingCancelled&) {
    throw;
  } catch (...) {
    listing.Error = std::current_exception();
  }
  return listing;
}

}  // namespace

bool IsArchiveName(const std::string& FileName) {
  const std::string extension = LowerCase(ExtensionPart(FileName));
  return extension == ".zip" || extension == ".cbz";
}

TListing ListOpenedFile(const std::string& FileName, const std::string& GazoMask, const TListingReports& Reports) {
  if (IsArchiveName(FileName))
    return Listed(THyoujiMode::ZipFile, [&](TListing& listing) { filMeiFromZip(listing, FileName, Reports); });
  if (Reports.OnFirstKnown) Reports.OnFirstKnown(FileName);
  return Listed(THyoujiMode::ImageFile, [&](TListing& listing) {
    ListFolderTree(listing, FolderPart(FileName), GazoMask, kFileListLimit, false, Reports);
    listing.GazoBan = -1;
    for (size_t i = 0; i < listing.Entries.size(); ++i)
      if (SameText(listing.Entries[i], FileName)) {
        listing.GazoBan = static_cast<int32_t>(i);
        break;
      }
    listing.Caption = FolderPart(FileName);
  });
}

TListing ListOpenedFolder(const std::string& Folder, const std::string& GazoMask, const TListingReports& Reports) {
  return Listed(THyoujiMode::Folder, [&](TListing& listing) {
    ListFolderTree(listing, Folder, GazoMask, std::numeric_limits<size_t>::max(), true, Reports);
    listing.GazoBan = 0;
    listing.Caption = Folder;
  });
}
