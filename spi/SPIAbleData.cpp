/*
 * Drives one load through the input modules. Load reads the source's head once and lists the
 * candidate modules. For each one it tries offset 0, and also 128 when the registry has MacBinary
 * set: it asks IsSupported on the head at that offset, then reads picture information, a preview
 * and the picture through the source-specific Read* overrides, each ending in a shared Call* that
 * picks the wide or narrow module entry. The returned local-memory handles are kept only when
 * KeepConsistentBlocks finds their header agrees with their sizes; otherwise they are freed and
 * the next try starts from Clear. Module progress runs through SPIProgressCallback, which holds
 * any handler exception until the module call returns.
 */
#include "SPIAbleData.h"

#include "SPIRegistry.h"
#include "SPIText.h"
#include "platform/files/PathText.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace {

// The head every candidate is shown: 2048 bytes past the largest offset.
constexpr int32_t kHeadBytes = 2176;
// The MacBinary wrapper's header size: the second offset each candidate is tried at when the
// registry's MacBinary is set, both for the head IsSupported sees and for where the module is told
// the picture starts.
constexpr int32_t kMacBinaryHeaderBytes = 128;

// a * b / c rounded half away from zero; -1 when c is 0 or the result does not fit.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;
  int64_t result = product / c;
  const int64_t rest = product % c;
  if (2 * (rest < 0 ? -rest : rest) >= (c < 0 ? -int64_t{c} : c)) result += (product < 0) != (c < 0) ? -1 : 1;
  if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return -1;
  return static_cast<int32_t>(result);
}

}  // namespace

TInSPIAbleData::TInSPIAbleData(TGraphic& Owner) : FOwner(Owner) {}

TInSPIAbleData::~TInSPIAbleData() { Clear(); }

// Locks the header block on first use and keeps the pointer, so later reads return the same
// address; the pointer fields are mutable for this and stay null while there is no block.
const void* TInSPIAbleData::BMInfo() const {
  if (!FBMInfo && FBMInfoHandle) FBMInfo = LocalLock(FBMInfoHandle);
  return FBMInfo;
}

const void* TInSPIAbleData::BMBits() const {
  if (!FBMBits && FBMBitsHandle) FBMBits = LocalLock(FBMBitsHandle);
  return FBMBits;
}

// Only the pixel block leaves: the header block stays held until Clear, but with the pixel handle
// zero IsEmpty is true, and the layout is reset to match.
HLOCAL TInSPIAbleData::TakeBits() {
  if (FBMBits) LocalUnlock(FBMBitsHandle);
  FBMBits = nullptr;
  FLayout = {};
  return std::exchange(FBMBitsHandle, 0);
}

// Unlocks before freeing, since BMInfo or BMBits may have locked the blocks; the picture
// information is left for Clear.
void TInSPIAbleData::ReleaseBlocks() {
  if (FBMInfo) {
    LocalUnlock(FBMInfoHandle);
    FBMInfo = nullptr;
  }
  if (FBMBits) {
    LocalUnlock(FBMBitsHandle);
    FBMBits = nullptr;
  }
  if (FBMInfoHandle) LocalFree(FBMInfoHandle);
  if (FBMBitsHandle) LocalFree(FBMBitsHandle);
  FBMInfoHandle = 0;
  FBMBitsHandle = 0;
  FLayout = {};
}

void TInSPIAbleData::Clear() {
  ReleaseBlocks();
  if (FPictureInfo.HInfo) LocalFree(FPictureInfo.HInfo);
  FPictureInfo.HInfo = 0;
}

void TInSPIAbleData::DoProgress(TProgressStage Stage, int PercentDone, const std::string& Msg) {
  if (OnProgress) OnProgress(FOwner, Stage, PercentDone, Stage == TProgressStage::psEnding, Rect(0, 0, 0, 0), Msg);
}

// The module calls this between slices, with Data being the object pointer CallPicture or
// CallPreview passed; a nonzero return asks it to stop. The percentage keeps to 2..99 while Num
// runs 0..Done: Num 50 of Done 100 gives 49 + 2 = 51, Num = Done gives 99, and Done 0 makes MulDiv
// give -1, so 1.
int32_t TInSPIAbleData::SPIProgressCallback(int32_t Num, int32_t Done, intptr_t Data) {
  auto* self = reinterpret_cast<TInSPIAbleData*>(Data);
  if (!self || !self->OnProgress) return 0;
  // Once the handler has failed, the module is only told to stop.
  if (self->FProgressError) return 1;
  // No exception may pass back into the module's frames, so an abort only stops it and any other
  // exception is stored for RethrowProgressError.
  try {
    self->DoProgress(TProgressStage::psRunning, (MulDiv(Num, 97, Done) + 2) & 0xFF, "");
    return 0;
  } catch (const EAbort&) {
    return 1;
  } catch (...) {
    self->FProgressError = std::current_exception();
    return 1;
  }
}

// Called after the module returned: the blocks it handed over are freed before the stored
// exception goes on, and the slot is emptied so the next load starts without it.
void TInSPIAbleData::RethrowProgressError() {
  if (!FProgressError) return;
  Clear();
  std::rethrow_exception(std::exchange(FProgressError, nullptr));
}

// A forced loader from the registry is the only candidate; otherwise the registry's input modules
// for the file name's extension, in the order it gives them. With no registry there are no
// candidates and Load ends with the data empty.
std::vector<const TInSPI*> TInSPIAbleData::CreateLoaderList() const {
  if (!SPIsInstance) return {};
  if (const TInSPI* forced = SPIsInstance->GraphicForcedLoader()) return {forced};
  std::vector<TSPI*> found;
  const TSPIClass classes[] = {&TInSPI::StaticClass()};
  SPIsInstance->FindPluginList(classes, ExtensionPart(FFileName), found);
  std::vector<const TInSPI*> candidates;
  for (TSPI* spi : found) candidates.push_back(static_cast<const TInSPI*>(spi));
  return candidates;
}

void TInSPIAbleData::Load(bool Preview, bool PreviewOnly) {
  const bool macBinary = SPIsInstance && SPIsInstance->MacBinary();
  const bool preview = Preview || PreviewOnly || (SPIsInstance && SPIsInstance->GraphicPreview());
  DoProgress(TProgressStage::psStarting, 0, "Loading Graphic by Susie Plugin");
  try {
    Clear();
    DoProgress(TProgressStage::psRunning, 1, "Seeking enabled Susie Plugins");
    const std::vector<const TInSPI*> candidates = CreateLoaderList();
    // Zero-filled, so a source shorter than the head, or unreadable, shows zeros beyond its end.
    uint8_t head[kHeadBytes] = {};
    ReadHead(head, kHeadBytes);
    const int32_t offsets[] = {0, kMacBinaryHeaderBytes};
    bool decoded = false;
    for (size_t c = 0; c < candidates.size() && !decoded; ++c) {
      // The head is read once; each offset only shifts where in it the module looks.
      for (int32_t offset : std::span(offsets, macBinary ? 2 : 1)) {
        DoProgress(TProgressStage::psRunning, 1, "Loading by [" + FileNamePart(candidates[c]->FileName()) + "]");
        LoadBySPI(*candidates[c], head, offset, preview, PreviewOnly);
        // The first decoded picture ends both loops; after a failed try, Clear drops any picture
        // information the module left, so it is not taken for the next module's.
        if (!IsEmpty()) {
          decoded = true;
          break;
        }
        Clear();
      }
    }
  } catch (...) {
    // The ending report goes out on both paths, here before the exception is passed on.
    DoProgress(TProgressStage::psEnding, 100, "Loaded Graphic by Susie Plugin");
    throw;
  }
  DoProgress(TProgressStage::psEnding, 100, "Loaded Graphic by Susie Plugin");
}

void TInSPIAbleData::LoadBySPI(const TInSPI& ASPI, const uint8_t* Buffer, int32_t Offset, bool Preview,
                               bool PreviewOnly) {
  // A module that rejects the head at this offset gets no further calls.
  if (!IsSupportedBy(ASPI, Buffer + Offset)) return;
  ReadPictureInfo(ASPI, Offset, FPictureInfo, FHasPictureInfo);
  if (Preview) {
    ReadPreview(ASPI, Offset, FBMInfoHandle, FBMBitsHandle);
    // Checked after each module call, before the blocks are looked at, so a handler failure ends
    // the load at once.
    RethrowProgressError();
    // A consistent preview is kept, and with PreviewOnly nothing more is asked even if it was not;
    // otherwise the full picture is read, the inconsistent preview blocks having been released.
    if (KeepConsistentBlocks() || PreviewOnly) return;
  }
  ReadPicture(ASPI, Offset, FBMInfoHandle, FBMBitsHandle);
  RethrowProgressError();
  KeepConsistentBlocks();
}

bool TInSPIAbleData::KeepConsistentBlocks() {
  // BMInfo and BMBits lock the blocks here; a pixel block that cannot be locked also counts as no
  // picture.
  if (!IsEmpty() && ReadDecodedLayout(BMInfo(), LocalSize(FBMInfoHandle), LocalSize(FBMBitsHandle), FLayout) && BMBits())
    return true;
  // Half a result, or a header that promises more than the blocks hold, is no picture.
  ReleaseBlocks();
  return false;
}

bool TInSPIAbleData::IsSupportedBy(const TInSPI& ASPI, const void* DW) const {
  if (ASPI.EnabledUnicodeAPI()) return ASPI.IsSupportedW(FFileNameW.c_str(), DW) != 0;
  return ASPI.IsSupported(FFileName.c_str(), DW) != 0;
}

void TInSPIAbleData::CallPictureInfo(const TInSPI& ASPI, const TSPISourceArgs& Source, TPictureInfo& Info,
                                     bool& HasInfo) {
  // Cleared first, so that nothing of an earlier module's answer is taken for this one's.
  Info = TPictureInfo{};
  // The wide entry takes the UTF-16 name or buffer, the narrow one the 8-bit form; a zero result
  // means success.
  const int32_t result = ASPI.EnabledUnicodeAPI() ? ASPI.GetPictureInfoW(Source.BufW, Source.Len, Source.Flag, Info)
                                                  : ASPI.GetPictureInfo(Source.Buf, Source.Len, Source.Flag, Info);
  HasInfo = result == 0;
  // So that Clear does not free a handle from a failed call.
  if (!HasInfo) Info.HInfo = 0;
}

void TInSPIAbleData::CallPicture(const TInSPI& ASPI, const TSPISourceArgs& Source, HLOCAL& HBMInfo, HLOCAL& HBM) {
  HBMInfo = 0;
  HBM = 0;
  // The object pointer travels as the callback's data; this is how SPIProgressCallback finds its
  // handler.
  const intptr_t data = reinterpret_cast<intptr_t>(this);
  const int32_t result =
      ASPI.EnabledUnicodeAPI()
          ? ASPI.GetPictureW(Source.BufW, Source.Len, Source.Flag, HBMInfo, HBM, &SPIProgressCallback, data)
          : ASPI.GetPicture(Source.Buf, Source.Len, Source.Flag, HBMInfo, HBM, &SPIProgressCallback, data);
  if (result != 0) {
    HBMInfo = 0;
    HBM = 0;
  }
}

void TInSPIAbleData::CallPreview(const TInSPI& ASPI, const TSPISourceArgs& Source, HLOCAL& HBMInfo, HLOCAL& HBM) {
  HBMInfo = 0;
  HBM = 0;
  const intptr_t data = reinterpret_cast<intptr_t>(this);
  try {
    const int32_t result =
        ASPI.EnabledUnicodeAPI()
            ? ASPI.GetPreviewW(Source.BufW, Source.Len, Source.Flag, HBMInfo, HBM, &SPIProgressCallback, data)
            : ASPI.GetPreview(Source.Buf, Source.Len, Source.Flag, HBMInfo, HBM, &SPIProgressCallback, data);
    // Only ESPIInvalidAPI is absorbed, as no preview; any other exception from the call goes on to
    // Load.
    if (result == 0) return;
  } catch (const ESPIInvalidAPI&) {
  }
  HBMInfo = 0;
  HBM = 0;
}

TInSPIAbleFromFile::TInSPIAbleFromFile(TGraphic& Owner, const std::string& FileName) : TInSPIAbleData(Owner) {
  FFileName = FileName;
  // Both forms of the name are kept so each module gets the one its API uses.
  FFileNameW = ToUtf16(FileName);
}

void TInSPIAbleFromFile::ReadHead(void* Buffer, int32_t Count) {
  try {
    TFileStream file(FFileName, fmOpenRead);
    // A file shorter than Count leaves the rest of the buffer as it was.
    const int64_t bytes = std::min<int64_t>(file.Size(), Count);
    file.ReadBuffer(Buffer, bytes);
  } catch (const Exception&) {
    // An unreadable file shows the modules a head of zeros; they are still asked.
  }
}

void TInSPIAbleFromFile::ReadPictureInfo(const TInSPI& ASPI, int32_t Offset, TPictureInfo& Info, bool& HasInfo) {
  // For a file source the offset goes in the length field of the arguments, with the file flag.
  CallPictureInfo(ASPI, Args(Offset), Info, HasInfo);
}

void TInSPIAbleFromFile::ReadPreview(const TInSPI& ASPI, int32_t Offset, HLOCAL& HBMInfo, HLOCAL& HBM) {
  CallPreview(ASPI, Args(Offset), HBMInfo, HBM);
}

void TInSPIAbleFromFile::ReadPicture(const TInSPI& ASPI, int32_t Offset, HLOCAL& HBMInfo, HLOCAL& HBM) {
  CallPicture(ASPI, Args(Offset), HBMInfo, HBM);
}

TInSPIAbleFromStream::TInSPIAbleFromStream(TGraphic& Owner, TStream& Stream, const std::string& FileName)
    : TInSPIAbleData(Owner) {
  FFileName = FileName;
  FFileNameW = ToUtf16(FileName);
  // A source that is too large leaves FSize at zero, so the head is all zeros and only offset 0 is
  // within reach.
  const int64_t size = Stream.Size();
  // A module is told the length in 32 bits: a larger source cannot be handed over at all.
  if (size > std::numeric_limits<int32_t>::max()) return;
  // Memory streams are read in place; other streams are copied into an owned memory stream that
  // lives as long as this object.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&Stream)) {
    FSource = memory->Memory();
  } else if (auto* readOnly = dynamic_cast<TReadOnlyMemoryStream*>(&Stream)) {
    FSource = readOnly->Memory();
  } else {
    FMemStream = std::make_unique<TMemoryStream>();
    FMemStream->CopyFrom(Stream, 0);
    FSource = FMemStream->Memory();
  }
  FSize = static_cast<int32_t>(size);
}

TInSPIAbleData::TSPISourceArgs TInSPIAbleFromStream::Args(int32_t Offset) const {
  const char* buffer = reinterpret_cast<const char*>(FSource + Offset);
  // The same bytes serve as both buffer forms; the length counts only what lies past Offset, e.g.
  // 1000 bytes at offset 128 give 872.
  return {buffer, reinterpret_cast<const char16_t*>(buffer), FSize - Offset, SPI_SOURCE_MEMORY};
}

void TInSPIAbleFromStream::ReadHead(void* Buffer, int32_t Count) {
  // Copies from the start of the content, whatever the stream's position; a source shorter than
  // Count leaves the rest of the buffer as it was.
  const int32_t bytes = std::min(FSize, Count);
  if (bytes > 0) std::memcpy(Buffer, FSource, static_cast<size_t>(bytes));
}

void TInSPIAbleFromStream::ReadPictureInfo(const TInSPI& ASPI, int32_t Offset, TPictureInfo& Info, bool& HasInfo) {
  // With the offset out of reach the module is not called and no information is recorded.
  if (Reaches(Offset)) CallPictureInfo(ASPI, Args(Offset), Info, HasInfo);
  else HasInfo = false;
}

void TInSPIAbleFromStream::ReadPreview(const TInSPI& ASPI, int32_t Offset, HLOCAL& HBMInfo, HLOCAL& HBM) {
  if (Reaches(Offset)) CallPreview(ASPI, Args(Offset), HBMInfo, HBM);
}

void TInSPIAbleFromStream::ReadPicture(const TInSPI& ASPI, int32_t Offset, HLOCAL& HBMInfo, HLOCAL& HBM) {
  if (Reaches(Offset)) CallPicture(ASPI, Args(Offset), HBMInfo, HBM);
}
