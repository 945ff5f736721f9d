#pragma once
// The viewer's model: what is listed and shown, how the list was opened, where the program keeps its
// files, and the states of the thumbnail strip, the slideshow and the list panel. It builds the lists
// (folder trees and ZIP files) and decides what start-up and drops open; the window binds its
// controls to it and draws what it says. Messages for the user and the caption go out through
// TViewerEvents, so the model runs without a window.

#include "viewer/Listing.h"
#include "viewer/PictureList.h"
#include "viewer/Slideshow.h"
#include "viewer/ThumbnailPaging.h"
#include "viewer/ViewerSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TViewerEvents {
  // A message the user reads and closes before the model goes on.
  std::function<void(const std::string& Text)> OnInform;
  // The window's caption names what was opened.
  std::function<void(const std::string& Text)> OnCaption;
};

// What to open: a file (an image or a ZIP file), a folder, or nothing.
struct TOpening {
  enum TKind { None, File, Folder };
  TKind Kind = None;
  std::string Path;
};

// The list panel: shown, or collapsed with the width it had remembered.
struct TListPanel {
  bool listOn = true;
  int32_t listWidth = 200;
};

// Where ZIP entries are extracted while they are shown, in the folder of the program's files.
std::string ScratchFolderIn(const std::string& DataFolder);

class TViewerModel {
public:
  explicit TViewerModel(TViewerEvents Events) : FEvents(std::move(Events)) {}
  TViewerModel(const TViewerModel&) = delete;
  TViewerModel& operator=(const TViewerModel&) = delete;

  // The first show's values: the mask, mode 0, the first entry, and the folder of the program's files.
  void FirstShow(const std::string& DataFolder);
  // The mode and the path the settings remember.
  void ApplySettings(const TViewerSettings& Settings);
  // The mode and the path into the settings to write.
  void StoreSettings(TViewerSettings& Settings) const;

  const std::string& gazoMask() const { return FGazoMask; }
  const std::string& appFolda() const { return FAppFolda; }
  const std::string& openFilmei() const { return FOpenFilmei; }
  const std::string& listFolda() const { return FListFolda; }
  const std::vector<std::string>& gazoFiles() const { return FGazoFiles; }
  int32_t gazoKazu() const { return FGazoKazu; }
  // Where ZIP entries are extracted while they are listed or shown.
  std::string ScratchFolder() const;
  // The picture file the desktop's wallpaper is set from.
  std::string WallpaperFileName() const;

  // What the start opens: the command line's path, else the remembered one while it is there. A
  // remembered path that is gone is reported, and forgotten with mode 0. A command-line path that is
  // not there raises EDirectoryNotFoundException "Path not found: <the path as given>" and leaves the
  // remembered one as it was. Raises what asking the file system raises.
  TOpening StartupOpening(const std::vector<std::string>& Arguments);
  // The picture a start with Arguments shows before anything is listed, as the list will name it: the
  // command line's image file (not an archive, not a folder). Empty for any other start. Changes nothing.
  std::string StartupPicture(const std::vector<std::string>& Arguments) const;
  // A path opened by its text alone, as start-up and drops take it: a name with an extension is a file,
  // anything else a folder. It becomes openFilmei.
  TOpening OpeningOf(const std::string& Path);
  // The path the file dialog chose becomes openFilmei.
  void SetOpenFilmei(std::string Path) { FOpenFilmei = std::move(Path); }

  // Lists a file: a ".zip" or ".cbz" file's image entries in name order (mode 1), else the image
  // file's folder tree, at most 1000 entries, with the file as the shown entry (mode 0). Raises what
  // the listing raises; the entries met before stay, in the order met.
  void OpenFile(const std::string& fz7filmei);
  // Lists a folder's whole tree (mode 2) from the first page of thumbnails.
  void OpenFolda(const std::string& fz7Folda);

  // The two halves of OpenFile and OpenFolda, for a listing that runs on a thread of its own: the
  // list is emptied and takes the opening's mode, and the listing to run is given back; it touches
  // nothing of the model.
  std::function<TListing(const TListingReports& Reports)> BeginOpening(const TOpening& Opening);
  // Takes a listing's result: the entries, the shown entry, the limit's message and the caption.
  // Raises the error that stopped the listing, with the entries met before listed.
  void TakeListing(TListing Listing);
  // While a listing runs, the one entry already known to be shown first.
  void ListFirstWhileListing(std::string Entry);

  TPictureList List;
  TThumbnailPaging Thumbs;
  TSlideshow Slideshow;
  TListPanel ListPanel;

private:
  void ListRebuilt();

  TViewerEvents FEvents;
  std::string FGazoMask;
  std::string FAppFolda;
  std::string FOpenFilmei;
  std::string FListFolda;
  std::vector<std::string> FGazoFiles;
  int32_t FGazoKazu = 0;
};
