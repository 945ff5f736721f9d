#include "viewer/ViewerModel.h"

#include "platform/files/DirectoryListing.h"
#include "platform/files/PathText.h"
#include "viewer/FolderListing.h"
#include "viewer/ZipListing.h"

#include <filesystem>
#include <limits>

namespace {

constexpr size_t kFileListLimit = 1000;

}  // namespace

void TViewerModel::FirstShow(const std::string& DataFolder) {
  FGazoMask = BuildGazoMask();
  List.SetHyoujiMode(THyoujiMode::ImageFile);
  List.SetGazoBan(0);
  FAppFolda = DataFolder;
}

void TViewerModel::ApplySettings(const TViewerSettings& Settings) {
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
    if (std::filesystem::status(given, error).type() == std::filesystem::file_type::not_found)
      throw EDirectoryNotFoundException("Path not found: " + given);
    return OpeningOf(std::filesystem::absolute(given).lexically_normal().string());
  }
  if (FOpenFilmei.empty()) return {};
  const THyoujiMode mode = List.hyoujiMode();
  if (mode == THyoujiMode::Folder) {
    if (std::filesystem::is_directory(FOpenFilmei)) return {TOpening::Folder, FOpenFilmei};
    const std::string missing = FOpenFilmei;
    List.SetHyoujiMode(THyoujiMode::ImageFile);
    FOpenFilmei.clear();
    FEvents.OnInform("フォルダ「" + missing + "」\r\nが見当たりませんので、Quillet.exeを単独で起動します。");
    return {};
  }
  if (mode == THyoujiMode::ImageFile || mode == THyoujiMode::ZipFile) {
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

TOpening TViewerModel::OpeningOf(const std::string& Path) {
  FOpenFilmei = Path;
  return {ExtensionPart(Path).empty() ? TOpening::Folder : TOpening::File, Path};
}

void TViewerModel::OpenFile(const std::string& fz7filmei) {
  List.Clear();
  const std::string extension = LowerCase(ExtensionPart(fz7filmei));
  if (extension == ".zip" || extension == ".cbz") {
    List.SetHyoujiMode(THyoujiMode::ZipFile);
    filMeiFromZip(fz7filmei);
  } else {
    List.SetHyoujiMode(THyoujiMode::ImageFile);
    listset(fz7filmei);
  }
}

void TViewerModel::OpenFolda(const std::string& fz7Folda) {
  List.Clear();
  Thumbs.thumHajimeSet();
  List.SetHyoujiMode(THyoujiMode::Folder);
  foldaSet(fz7Folda);
}

void TViewerModel::ListRebuilt() {
  FGazoKazu = List.Count();
  Thumbs.ListRebuilt(FGazoKazu);
}

void TViewerModel::ListFolder(const std::string& Folder, size_t Limit) {
  List.Clear();
  FListFolda = Folder;
  // The whole tree is scanned before anything is listed.
  FGazoFiles = MyGetFiles(FListFolda, FGazoMask);
  std::vector<std::string> entries(FGazoFiles.begin(), FGazoFiles.begin() + std::min(Limit, FGazoFiles.size()));
  if (entries.size() == Limit)
    FEvents.OnInform("検索ファイル数が" + std::to_string(Limit) + "以上になりましたので\r\n検索を打ち切りました");
  List.Assign(std::move(entries));
  ListRebuilt();
}

void TViewerModel::listset(const std::string& filmei) {
  ListFolder(FolderPart(filmei), kFileListLimit);
  List.SetGazoBan(List.IndexOfIgnoringCase(filmei));
  FEvents.OnCaption(FolderPart(filmei));
}

void TViewerModel::foldaSet(const std::string& folmei) {
  ListFolder(folmei, std::numeric_limits<size_t>::max());
  List.SetGazoBan(0);
  FEvents.OnCaption(folmei);
}

void TViewerModel::filMeiFromZip(const std::string& filmei) {
  List.Clear();
  ListZipEntries(filmei, [this, &filmei](const std::string& name, bool listed) {
    if (listed) List.Append(name);
    FEvents.OnCaption(filmei);
  });
  std::vector<std::string> entries = List.Entries();
  SortInListingOrder(entries);
  List.Assign(std::move(entries));
  List.SetGazoBan(0);
  ListRebuilt();
}
