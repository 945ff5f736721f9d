#pragma once
// Building a list from what is opened, apart from the model, so that it can run on a thread of its
// own while the window shows the first entry: an image file lists its folder's tree (at most 1000
// entries), a ZIP file its image entries in name order, a folder its whole tree. The model takes the
// result on the window's thread.

#include "platform/kernel/Exceptions.h"
#include "viewer/ViewerTables.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Raised inside a listing that was asked to stop; nothing of it is used.
TV_DECLARE_EXCEPTION(EListingCancelled, Exception)

// What a listing says while it runs, on the thread it runs on. Each may be left empty.
struct TListingReports {
  // The entry to show first, as soon as it is known: an image file itself at once, a ZIP file's
  // first image entry in name order once its names are read, a folder's first file when the scan
  // meets it (the scan goes in the listing's order, a subfolder's files at the place of its entry).
  std::function<void(const std::string& Entry)> OnFirstKnown;
  // How many files or entries were met so far; said now and then, not for every one.
  std::function<void(int32_t Count)> OnCounted;
  // Asked between files and entries: true stops the listing with EListingCancelled.
  std::function<bool()> Cancelled;
};

// A finished listing, or one an error stopped half way.
struct TListing {
  THyoujiMode Mode = THyoujiMode::ImageFile;
  // The folder whose tree was scanned (image files and folders), and every matching file of it.
  std::string ListFolda;
  std::vector<std::string> GazoFiles;
  std::vector<std::string> Entries;
  // The entry to show; -1 when an opened file is not among the entries.
  int32_t GazoBan = 0;
  // The thousand-file limit cut the list.
  bool LimitReached = false;
  // What the caption names, when the listing got far enough to name it.
  std::optional<std::string> Caption;
  // The error that stopped the listing; Entries then holds those met before, in the order met.
  std::exception_ptr Error;
};

// How many files an image file's folder tree lists at most.
inline constexpr size_t kFileListLimit = 1000;

// Whether a file opens as an archive: a ".zip" or ".cbz" file (in any case).
bool IsArchiveName(const std::string& FileName);

// Lists a file: a ".zip" or ".cbz" file's image entries (mode 1), else the file's folder tree with the
// file as the entry to show (mode 0). GazoMask: the folder scan's ";"-separated masks.
TListing ListOpenedFile(const std::string& FileName, const std::string& GazoMask, const TListingReports& Reports = {});
// Lists a folder's whole tree (mode 2) from its first entry.
TListing ListOpenedFolder(const std::string& Folder, const std::string& GazoMask, const TListingReports& Reports = {});
