// The window's requests to the decoding process for full pictures: the shown entry, whose answer
// finishes a step, and the entries beside it, decoded ahead while the user looks so that a step to
// one of them shows it at once. The window never waits for an answer: a step shows its picture when
// the answer arrives, and a newer step supersedes the one still waiting. A large file that was not
// decoded ahead (the first picture, a jump) shows its module's preview meanwhile, where the module
// gives one fine enough for the panel: the step finishes when the picture itself has come.

#include "app/Form_Tovasel.h"
#include "decoding/DecoderClient.h"

#include <QLabel>

#include <algorithm>
#include <filesystem>

namespace {

constexpr TAheadRange kAheadRange{.Ahead = 2, .Behind = 1};

// Below this size a file decodes in about the time its preview would take.
constexpr std::uintmax_t kInterimFileBytes = std::uintmax_t{1} << 20;

bool WorthAnInterim(const std::string& Path) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(Path, error);
  return !error && bytes >= kInterimFileBytes;
}

}  // namespace

std::vector<std::pair<int32_t, std::string>> TForm_Tovasel::EntriesAround(int32_t Shown) const {
  const bool wraps = Model.List.hyoujiMode() != THyoujiMode::ZipFile;
  std::vector<std::pair<int32_t, std::string>> entries{{Shown, Model.List.Entry(Shown)}};
  for (const int32_t index : EntriesAhead(Shown, FStepDirection, ListCount(), wraps, kAheadRange))
    entries.emplace_back(index, Model.List.Entry(index));
  return entries;
}

void TForm_Tovasel::HoldOnlyAround(int32_t Shown) {
  std::vector<std::string> keys;
  for (const auto& entry : EntriesAround(Shown)) keys.push_back(entry.second);
  FAhead.KeepOnly(keys);
}

TDecodeId TForm_Tovasel::DecodeListEntry(int32_t Index, TDecodeSize Size, std::function<void(TDecodedPicture&)> Done) {
  const std::string entry = Model.List.Entry(Index);
  if (Model.List.hyoujiMode() == THyoujiMode::ZipFile)
    return FDecoder.DecodeEntry(Model.openFilmei(), entry, Size, std::move(Done));
  return FDecoder.Decode(entry, Size, std::move(Done));
}

void TForm_Tovasel::ShowEntry(int32_t Index, std::function<void(TDecodedPicture&)> Shown) {
  const std::string key = Model.List.Entry(Index);
  // The same entry asked for again keeps its preview coming.
  if (FInterimKey != key) CancelInterim();
  FAwaitedKey.reset();
  FAwaitedShown = nullptr;
  HoldOnlyAround(Index);
  if (std::optional<TDecodedPicture> held = FAhead.Find(key)) {
    Shown(*held);
    return;
  }
  // The shown entry goes first: what was asked for ahead waits, unless it is this entry.
  for (auto request = FAheadRequests.begin(); request != FAheadRequests.end();) {
    if (request->first == key) {
      ++request;
      continue;
    }
    FDecoder.Cancel(request->second);
    request = FAheadRequests.erase(request);
  }
  FAwaitedKey = key;
  FAwaitedShown = std::move(Shown);
  if (FAheadRequests.count(key) > 0) return;
  if (Model.List.hyoujiMode() == THyoujiMode::ZipFile)
    FAheadRequests[key] = DecodeListEntry(Index, TDecodeSize::Full, [this, key](TDecodedPicture& Picture) { AheadAnswered(key, Picture); });
  else
    AskForFile(key);
}

void TForm_Tovasel::AskForFile(const std::string& Path) {
  // The preview is asked for first, so that it comes first.
  if (WorthAnInterim(Path)) {
    FInterimKey = Path;
    FInterimRequest = FDecoder.Decode(Path, TDecodeSize::ModulePreview,
                                      [this, Path](TDecodedPicture& Preview) { InterimAnswered(Path, Preview); });
  }
  FAheadRequests[Path] = FDecoder.Decode(Path, TDecodeSize::Full, [this, Path](TDecodedPicture& Picture) { AheadAnswered(Path, Picture); });
}

void TForm_Tovasel::AskForStartupPicture() {
  const std::string picture = Model.StartupPicture(FArguments);
  if (!picture.empty()) AskForFile(picture);
}

void TForm_Tovasel::InterimAnswered(const std::string& Key, TDecodedPicture& Preview) {
  FInterimRequest = 0;
  FInterimKey.clear();
  if (FAwaitedKey != Key || Preview.Outcome != TDecodeOutcome::Decoded) return;
  // A preview much coarser than the panel would show blurred: the picture itself is waited for.
  if (Preview.Image.width() * 2 < PanelFitSize(Preview.Image.size()).width()) return;
  ZoomFit();
  lblNoPicture->hide();
  DrawFitted(Preview.Image, *Image2);
}

void TForm_Tovasel::CancelInterim() {
  if (FInterimRequest) FDecoder.Cancel(FInterimRequest);
  FInterimRequest = 0;
  FInterimKey.clear();
}

void TForm_Tovasel::AheadAnswered(const std::string& Key, TDecodedPicture& Picture) {
  FAheadRequests.erase(Key);
  const bool held = Picture.Outcome == TDecodeOutcome::Decoded &&
                    FAhead.Put(Key, Picture, static_cast<uint64_t>(Picture.Image.sizeInBytes()));
  if (!held) FNotHeld.insert(Key);
  if (FAwaitedKey != Key) {
    if (held) FFitsAhead.Prepare(Picture.Image, PanelFitSize(Picture.Image.size()));
    return;
  }
  CancelInterim();
  const auto shown = std::move(FAwaitedShown);
  FAwaitedKey.reset();
  FAwaitedShown = nullptr;
  shown(Picture);
}

void TForm_Tovasel::DecodeAhead() {
  const std::vector<std::pair<int32_t, std::string>> entries = EntriesAround(Model.List.gazoBan());
  const auto wanted = [&entries](const std::string& Key) {
    return std::any_of(entries.begin(), entries.end(), [&Key](const auto& entry) { return entry.second == Key; });
  };
  HoldOnlyAround(Model.List.gazoBan());
  for (auto request = FAheadRequests.begin(); request != FAheadRequests.end();) {
    if (wanted(request->first)) {
      ++request;
      continue;
    }
    FDecoder.Cancel(request->second);
    request = FAheadRequests.erase(request);
  }
  // The shown entry is held already, or could not be.
  for (size_t i = 1; i < entries.size(); ++i) {
    const auto& [index, key] = entries[i];
    if (FAhead.Holds(key) || FAheadRequests.count(key) || FNotHeld.count(key)) continue;
    FAheadRequests[key] = DecodeListEntry(index, TDecodeSize::Full, [this, key](TDecodedPicture& Picture) { AheadAnswered(key, Picture); });
  }
}

void TForm_Tovasel::ForgetDecodedEntries() {
  for (const auto& request : FAheadRequests) FDecoder.Cancel(request.second);
  FAheadRequests.clear();
  CancelInterim();
  FAwaitedKey.reset();
  FAwaitedShown = nullptr;
  FAhead.Clear();
  FFitsAhead.Clear();
  FNotHeld.clear();
}
