/*
 * Holds the viewer's state and turns a start, a dialog or a drop into a list. StartupOpening and
 * OpeningOf decide what to open; BeginOpening then empties the list, sets the mode and hands back
 * a listing function that holds only copies of the path and the mask; TakeListing stores that
 * function's result and reports through FEvents. OpenFile and OpenFolda run both halves at once on
 * the calling thread. FOpenFilmei is the path the settings carry from run to run.
 */
#include "viewer/ViewerModel.h"

#include "platform/files/DirectoryListing.h"
#include "platform/files/PathText.h"

#include <filesystem>

void TViewerModel::FirstShow(const std::string& DataFolder) {
  // The mask is built once here and copied into each listing that BeginOpening hands out.
  FGazoMask = BuildGazoMask();
  List.SetHyoujiMode(THyoujiMode::ImageFile);
  List.SetGazoBan(0);
  FAppFolda = DataFolder;
}

void TViewerModel::ApplySettings(const TViewerSettings& Settings) {
  // The stored number is cast as it is; one outside the three modes makes StartupOpening open
  // nothing.
  List.SetHyoujiMode(static_cast<THyoujiMode>(Settings.filOrZip));
  FOpenFilmei = Settings.zipFilMei;
}

void TViewerModel::StoreSettings(TViewerSettings& Settings) const {
  Settings.filOrZip = static_cast<int32_t>(List.hyoujiMode());
  Settings.zipFilMei = FOpenFilmei;
}

std::string ScratchFolderIn(const std::string& DataFolder) { return DataFolder + "/temp"; }

std::string TViewerModel::ScratchFolder() const { return ScratchFolderIn(FAppFolda); }

std::string TViewerModel::WallpaperFileName() const { return FAppFolda + "/壁紙用画像ファイル.bmp"; }

TOpening TViewerModel::StartupOpening(const std::vector<std::string>& Arguments) {
  if (!Arguments.empty()) {
    const std::string& given = Arguments[0];
    // Named as the user gave it: the listing would name the folder it tried, not the path. Nothing
    // that is remembered is forgotten for a path that is not there.
    std::error_code error;
    // The error_code overload keeps status from throwing; only a path reported as not found is
    // refused, before FOpenFilmei is touched.
    if (std::filesystem::status(given, error).type() == std::filesystem::file_type::not_found)
      throw EDirectoryNotFoundException("Path not found: " + given);
    // The path is made absolute and normalized before OpeningOf stores it, so the remembered path
    // does not depend on the working folder.
    return OpeningOf(std::filesystem::absolute(given).lexically_normal().string());
  }
  if (FOpenFilmei.empty()) return {};
  const THyoujiMode mode = List.hyoujiMode();
  if (mode == THyoujiMode::Folder) {
    if (std::filesystem::is_directory(FOpenFilmei)) return {TOpening::Folder, FOpenFilmei};
    const std::string missing = FOpenFilmei;
    // The missing path is forgotten with mode 0 before the message, so the settings written at
    // close no longer name it.
    List.SetHyoujiMode(THyoujiMode::ImageFile);
    FOpenFilmei.clear();
    FEvents.OnInform("フォルダ「" + missing + "」\r\nが見当たりませんので、Quillet.exeを単独で起動します。");
    return {};
  }
  if (mode == THyoujiMode::ImageFile || mode == THyoujiMode::ZipFile) {
    // Unlike the folder mode's is_directory, exists accepts any kind of entry for the file modes.
    if (std::filesystem::exists(FOpenFilmei)) return {TOpening::File, FOpenFilmei};
    const std::string missing = FOpenFilmei;
    List.SetHyoujiMode(THyoujiMode::ImageFile);
    FOpenFilmei.clear();
    FEvents.OnInform("画像ファイル「" + missing +
                            "」\r\nが見当たりません。フォルダが削除されたか、名前変更されたみたいです。\r\n"
                            "よってTovasel.exeを単独で起動します。");
  }
  return {};
}

std::string TViewerModel::StartupPicture(const std::vector<std::string>& Arguments) const {
  if (Arguments.empty()) return {};
  std::error_code error;
  // The error_code overload keeps absolute from throwing; its failure gives an empty result below.
  const std::string path = std::filesystem::absolute(Arguments[0], error).lexically_normal().string();
  if (error || ExtensionPart(path).empty() || IsArchiveName(path) || !std::filesystem::is_regular_file(path, error))
    return {};
  return path;
}

TOpening TViewerModel::OpeningOf(const std::string& Path) {
  FOpenFilmei = Path;
  // Only the text decides; nothing on disk is asked.
  return {ExtensionPart(Path).empty() ? TOpening::Folder : TOpening::File, Path};
}

void TViewerModel::OpenFile(const std::string& fz7filmei) {
  // Both halves run here with empty reports, so the listing is taken before this returns.
  TakeListing(BeginOpening({TOpening::File, fz7filmei})({}));
}

void TViewerModel::OpenFolda(const std::string& fz7Folda) {
  TakeListing(BeginOpening({TOpening::Folder, fz7Folda})({}));
}

std::function<TListing(const TListingReports&)> TViewerModel::BeginOpening(const TOpening& Opening) {
  List.Clear();
  if (Opening.Kind == TOpening::Folder) {
    Thumbs.thumHajimeSet();
    List.SetHyoujiMode(THyoujiMode::Folder);
    // Captures copies of the path and the mask, not this, so running the function reads no model
    // state.
    return [folder = Opening.Path, mask = FGazoMask](const TListingReports& reports) {
      return ListOpenedFolder(folder, mask, reports);
    };
  }
  List.SetHyoujiMode(IsArchiveName(Opening.Path) ? THyoujiMode::ZipFile : THyoujiMode::ImageFile);
  return [file = Opening.Path, mask = FGazoMask](const TListingReports& reports) {
    return ListOpenedFile(file, mask, reports);
  };
}

void TViewerModel::ListFirstWhileListing(std::string Entry) {
  List.Assign({std::move(Entry)});
  List.SetGazoBan(0);
}

void TViewerModel::TakeListing(TListing Listing) {
  List.SetHyoujiMode(Listing.Mode);
  // A ZIP listing keeps the folder and the files of the last disk listing.
  if (Listing.Mode != THyoujiMode::ZipFile) {
    FListFolda = std::move(Listing.ListFolda);
    FGazoFiles = std::move(Listing.GazoFiles);
  }
  List.Assign(std::move(Listing.Entries));
  if (Listing.LimitReached)
    FEvents.OnInform("検索ファイル数が" + std::to_string(kFileListLimit) + "以上になりましたので\r\n検索を打ち切りました");
  // After a failed listing the entries met so far are kept, but the count, the thumbnail page and
  // the shown index stay as they were.
  if (!Listing.Error) {
    ListRebuilt();
    List.SetGazoBan(Listing.GazoBan);
  }
  // The caption goes out before the error is raised, so a partial listing is still named.
  if (Listing.Caption) FEvents.OnCaption(*Listing.Caption);
  if (Listing.Error) std::rethrow_exception(Listing.Error);
}

void TViewerModel::ListRebuilt() {
  // FGazoKazu is the count at the last good rebuild, not a live count.
  FGazoKazu = List.Count();
  Thumbs.ListRebuilt(FGazoKazu);
}
