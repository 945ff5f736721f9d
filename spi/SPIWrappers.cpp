/*
 * Implements the module wrappers. Each wrapper class has a static metaclass whose Create builds
 * that class and runs Load. Load opens the library, binds every export by name, checks the exports
 * its class requires, decides on the wide API and reads the module's self-description. The
 * metaclasses chain through Parent: TLoaderSPI and TXnSPI under TSPI, and TInSPI and TAmSPI under
 * TLoaderSPI. Calls into a module go through Checked, which raises when the export is missing and
 * tells the process-wide call watch first. CreateSPIFromFile loads a module once as a plain TSPI
 * to read its version, then again as the class that version names.
 */
#include "SPIWrappers.h"

#include "SPIText.h"

#include <cstring>

namespace {

// A module that answers every info number would otherwise keep the description loop going forever.
constexpr int32_t kMaxFilterPairs = 1024;
// Texts are taken up to their NUL and never longer than this.
constexpr size_t kMaxInfoText = 256;

// Shared by every wrapper in the process; while it is null, no one is told of calls.
TSPICallWatch CallWatch = nullptr;

// Stops at the first NUL or after kMaxInfoText characters, whichever comes first; a 300-character
// text without a NUL gives its first 256.
template <class TChar>
std::basic_string<TChar> TextOf(const TChar* buffer) {
  size_t length = 0;
  while (length < kMaxInfoText && buffer[length] != 0) ++length;
  return std::basic_string<TChar>(buffer, length);
}

}  // namespace

// Walks from this class up the Parent chain, so a class counts as inheriting from itself; TInSPI
// inherits from TLoaderSPI and TSPI but not from TAmSPI.
bool TSPIMetaClass::InheritsFrom(const TSPIMetaClass& Other) const {
  for (const TSPIMetaClass* c = this; c; c = c->Parent)
    if (c == &Other) return true;
  return false;
}

const TSPIMetaClass& TSPI::StaticClass() {
  // Built once, on the first call; each child's metaclass calls its parent's StaticClass, so the
  // Parent pointer always refers to an already built object.
  static const TSPIMetaClass metaclass{"TSPI", nullptr, &TSPI::Construct<TSPI>};
  return metaclass;
}

const TSPIMetaClass& TLoaderSPI::StaticClass() {
  static const TSPIMetaClass metaclass{"TLoaderSPI", &TSPI::StaticClass(), &TSPI::Construct<TLoaderSPI>};
  return metaclass;
}

const TSPIMetaClass& TInSPI::StaticClass() {
  static const TSPIMetaClass metaclass{"TInSPI", &TLoaderSPI::StaticClass(), &TSPI::Construct<TInSPI>};
  return metaclass;
}

const TSPIMetaClass& TAmSPI::StaticClass() {
  static const TSPIMetaClass metaclass{"TAmSPI", &TLoaderSPI::StaticClass(), &TSPI::Construct<TAmSPI>};
  return metaclass;
}

const TSPIMetaClass& TXnSPI::StaticClass() {
  static const TSPIMetaClass metaclass{"TXnSPI", &TSPI::StaticClass(), &TSPI::Construct<TXnSPI>};
  return metaclass;
}

// The handle stays null when LoadLibrary failed, so only a module that was actually loaded is
// released.
TSPI::~TSPI() {
  if (FDllHandle) FreeLibrary(FDllHandle);
}

void TSPI::Load(const std::string& AFileName, bool AEnabledUnicodeAPI) {
  // Off until SetEnabledUnicodeAPI decides, which can only happen after the wide exports are
  // bound.
  FEnabledUnicodeAPI = false;
  FFileName = AFileName;
  NoteCall();  // loading runs the module's own initialisers
  FDllHandle = LoadLibrary(AFileName);
  if (!FDllHandle) throw SPIOpenError(AFileName);
  // Keeps the path the system actually loaded, which can differ from the name given; the given
  // name is kept if that path comes back empty.
  FFileName = GetModuleFileName(FDllHandle);
  if (FFileName.empty()) FFileName = AFileName;
  // Order matters: the exports are bound before they are checked, the wide API is chosen only once
  // the wide exports are known, and the description reads go through the checked exports.
  BindExports();
  CheckRequiredAPIs();
  SetEnabledUnicodeAPI(AEnabledUnicodeAPI);
  ReadDescription();
  // The wide texts are read only when the wide API is on at load; otherwise the wide lists stay
  // unset and the W accessors convert the single-byte ones.
  if (FEnabledUnicodeAPI) ReadWideDescription();
  // KindEnabled is virtual and returns true only in TInSPI and TAmSPI; Load runs after
  // construction, so the override applies.
  FEnabled = KindEnabled();
}

void TSPI::BindExports() {
  // Casts the untyped export to the slot's own function-pointer type; a slot stays null when the
  // module lacks that name.
  const auto bind = [this](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(ProcAddress(name));
  };
  bind(FGetPluginInfo, SPI_NAME_GetPluginInfo);
  bind(FConfigurationDlg, SPI_NAME_ConfigurationDlg);
  bind(FIsSupported, SPI_NAME_IsSupported);
  bind(FGetPictureInfo, SPI_NAME_GetPictureInfo);
  bind(FGetPicture, SPI_NAME_GetPicture);
  bind(FGetPreview, SPI_NAME_GetPreview);
  bind(FGetArchiveInfo, SPI_NAME_GetArchiveInfo);
  bind(FGetFileInfo, SPI_NAME_GetFileInfo);
  bind(FGetFile, SPI_NAME_GetFile);
  bind(FGetPluginInfoW, SPI_NAME_GetPluginInfoW);
  bind(FIsSupportedW, SPI_NAME_IsSupportedW);
  bind(FGetPictureInfoW, SPI_NAME_GetPictureInfoW);
  bind(FGetPictureW, SPI_NAME_GetPictureW);
  bind(FGetPreviewW, SPI_NAME_GetPreviewW);
  bind(FGetArchiveInfoW, SPI_NAME_GetArchiveInfoW);
  bind(FGetFileInfoW, SPI_NAME_GetFileInfoW);
  bind(FGetFileW, SPI_NAME_GetFileW);
}

void TSPI::ReadDescription() {
  char text[SPI_INFO_BUFFER_BYTES];
  char type[SPI_INFO_BUFFER_BYTES];
  // Each read zeroes the buffer and passes one less than its size, so the last element stays 0
  // whatever the module writes within that length; a positive return means the entry exists.
  const auto read = [this](int32_t infoNo, char* buffer) {
    std::memset(buffer, 0, SPI_INFO_BUFFER_BYTES);
    return GetPluginInfo(infoNo, buffer, SPI_INFO_BUFFER_BYTES - 1) > 0;
  };
  if (read(0, text)) FVersion = TextOf(text);
  if (read(1, text)) FInfomation = TextOf(text);
  // Info numbers 2 and 3 are the first extension pattern and its file-type text, 4 and 5 the next
  // pair, and so on: pair 2 reads numbers 6 and 7.
  for (int32_t pair = 0; pair < kMaxFilterPairs; ++pair) {
    const int32_t infoNo = 2 + 2 * pair;
    // The list ends at the first pair with either half missing, so a half pair is dropped.
    if (!read(infoNo, text) || !read(infoNo + 1, type)) break;
    FExtNames.push_back(TextOf(text));
    FFileTypes.push_back(TextOf(type));
  }
}

void TSPI::ReadWideDescription() {
  char16_t text[SPI_INFO_BUFFER_WCHARS];
  char16_t type[SPI_INFO_BUFFER_WCHARS];
  const auto read = [this](int32_t infoNo, char16_t* buffer) {
    std::memset(buffer, 0, SPI_INFO_BUFFER_WCHARS * sizeof(char16_t));
    return GetPluginInfoW(infoNo, buffer, SPI_INFO_BUFFER_WCHARS - 1) > 0;
  };
  if (read(0, text)) FVersionW = TextOf(text);
  if (read(1, text)) FInfomationW = TextOf(text);
  // Set to empty lists before the loop, so that even a module with no pairs gives wide lists, and
  // the W accessors return them rather than converting.
  FExtNamesW.emplace();
  FFileTypesW.emplace();
  for (int32_t pair = 0; pair < kMaxFilterPairs; ++pair) {
    const int32_t infoNo = 2 + 2 * pair;
    if (!read(infoNo, text) || !read(infoNo + 1, type)) break;
    FExtNamesW->push_back(TextOf(text));
    FFileTypesW->push_back(TextOf(type));
  }
}

std::vector<std::u16string> TSPI::ExtNamesW() const {
  // Converts the single-byte list when the wide API is off, or when the wide lists were never read
  // because SetEnabledUnicodeAPI turned the API on after loading.
  if (FEnabledUnicodeAPI && FExtNamesW) return *FExtNamesW;
  std::vector<std::u16string> names;
  for (const std::string& name : FExtNames) names.push_back(ToUtf16(name));
  return names;
}

std::vector<std::u16string> TSPI::FileTypesW() const {
  if (FEnabledUnicodeAPI && FFileTypesW) return *FFileTypesW;
  std::vector<std::u16string> types;
  for (const std::string& type : FFileTypes) types.push_back(ToUtf16(type));
  return types;
}

// HasUnicodeAPIs is virtual, so each class demands the wide exports its own kind needs, for
// example the wide picture calls in TInSPI.
void TSPI::SetEnabledUnicodeAPI(bool Value) { FEnabledUnicodeAPI = Value && HasUnicodeAPIs(); }

void* TSPI::ProcAddress(const std::string& AProcName) const { return GetProcAddress(FDllHandle, AProcName.c_str()); }

void TSPI::Require(const void* Proc, const char* ProcName) const {
  if (!Proc) throw SPIInvalidAPI(ProcName, FFileName);
}

void SetSPICallWatch(TSPICallWatch Watch) { CallWatch = Watch; }

void TSPI::NoteCall() const {
  if (CallWatch) CallWatch(*this);
}

// The base class needs only GetPluginInfo; each override calls its parent's check and then adds
// its own exports.
void TSPI::CheckRequiredAPIs() const { Require(reinterpret_cast<const void*>(FGetPluginInfo), SPI_NAME_GetPluginInfo); }

bool TSPI::HasUnicodeAPIs() const { return FGetPluginInfoW != nullptr; }

int32_t TSPI::GetPluginInfo(int32_t InfoNo, char* Buf, int32_t BufLen) const {
  // Checked returns the export pointer once it has passed the check and the watch has been told;
  // the call is made on that pointer.
  return Checked(FGetPluginInfo, SPI_NAME_GetPluginInfo)(InfoNo, Buf, BufLen);
}

int32_t TSPI::GetPluginInfoW(int32_t InfoNo, char16_t* Buf, int32_t BufLen) const {
  return Checked(FGetPluginInfoW, SPI_NAME_GetPluginInfoW)(InfoNo, Buf, BufLen);
}

// No class requires ConfigurationDlg, so a module without it raises only when this is called.
int32_t TSPI::ConfigurationDlg(void* Parent, int32_t Fnc) const {
  return Checked(FConfigurationDlg, SPI_NAME_ConfigurationDlg)(Parent, Fnc);
}

void TLoaderSPI::CheckRequiredAPIs() const {
  TSPI::CheckRequiredAPIs();
  Require(reinterpret_cast<const void*>(FIsSupported), SPI_NAME_IsSupported);
}

bool TLoaderSPI::HasUnicodeAPIs() const { return TSPI::HasUnicodeAPIs() && FIsSupportedW; }

int32_t TLoaderSPI::IsSupported(const char* FileName, const void* DW) const {
  return Checked(FIsSupported, SPI_NAME_IsSupported)(FileName, DW);
}

int32_t TLoaderSPI::IsSupportedW(const char16_t* FileName, const void* DW) const {
  return Checked(FIsSupportedW, SPI_NAME_IsSupportedW)(FileName, DW);
}

void TInSPI::CheckRequiredAPIs() const {
  TLoaderSPI::CheckRequiredAPIs();
  Require(reinterpret_cast<const void*>(FGetPictureInfo), SPI_NAME_GetPictureInfo);
  Require(reinterpret_cast<const void*>(FGetPicture), SPI_NAME_GetPicture);
}

bool TInSPI::HasUnicodeAPIs() const { return TLoaderSPI::HasUnicodeAPIs() && FGetPictureInfoW && FGetPictureW; }

int32_t TInSPI::GetPictureInfo(const char* Buf, int32_t Len, uint32_t Flag, TPictureInfo& Info) const {
  return Checked(FGetPictureInfo, SPI_NAME_GetPictureInfo)(Buf, Len, Flag, &Info);
}

int32_t TInSPI::GetPicture(const char* Buf, int32_t Len, uint32_t Flag, HLOCAL& HBMInfo, HLOCAL& HBM,
                           TProgressCallback ProgressCallback, intptr_t Data) const {
  return Checked(FGetPicture, SPI_NAME_GetPicture)(Buf, Len, Flag, &HBMInfo, &HBM, ProgressCallback, Data);
}

int32_t TInSPI::GetPreview(const char* Buf, int32_t Len, uint32_t Flag, HLOCAL& HBMInfo, HLOCAL& HBM,
                           TProgressCallback ProgressCallback, intptr_t Data) const {
  // GetPreview is not required either, so a module without it raises here at call time.
  return Checked(FGetPreview, SPI_NAME_GetPreview)(Buf, Len, Flag, &HBMInfo, &HBM, ProgressCallback, Data);
}

int32_t TInSPI::GetPictureInfoW(const char16_t* Buf, int32_t Len, uint32_t Flag, TPictureInfo& Info) const {
  return Checked(FGetPictureInfoW, SPI_NAME_GetPictureInfoW)(Buf, Len, Flag, &Info);
}

int32_t TInSPI::GetPictureW(const char16_t* Buf, int32_t Len, uint32_t Flag, HLOCAL& HBMInfo, HLOCAL& HBM,
                            TProgressCallback ProgressCallback, intptr_t Data) const {
  return Checked(FGetPictureW, SPI_NAME_GetPictureW)(Buf, Len, Flag, &HBMInfo, &HBM, ProgressCallback, Data);
}

int32_t TInSPI::GetPreviewW(const char16_t* Buf, int32_t Len, uint32_t Flag, HLOCAL& HBMInfo, HLOCAL& HBM,
                            TProgressCallback ProgressCallback, intptr_t Data) const {
  return Checked(FGetPreviewW, SPI_NAME_GetPreviewW)(Buf, Len, Flag, &HBMInfo, &HBM, ProgressCallback, Data);
}

void TAmSPI::CheckRequiredAPIs() const {
  TLoaderSPI::CheckRequiredAPIs();
  Require(reinterpret_cast<const void*>(FGetArchiveInfo), SPI_NAME_GetArchiveInfo);
  Require(reinterpret_cast<const void*>(FGetFileInfo), SPI_NAME_GetFileInfo);
  Require(reinterpret_cast<const void*>(FGetFile), SPI_NAME_GetFile);
}

bool TAmSPI::HasUnicodeAPIs() const {
  return TLoaderSPI::HasUnicodeAPIs() && FGetArchiveInfoW && FGetFileInfoW && FGetFileW;
}

int32_t TAmSPI::GetArchiveInfo(const char* Buf, int32_t Len, uint32_t Flag, HLOCAL& FileInfoHandle) const {
  return Checked(FGetArchiveInfo, SPI_NAME_GetArchiveInfo)(Buf, Len, Flag, &FileInfoHandle);
}

int32_t TAmSPI::GetFileInfo(const char* Buf, int32_t Len, const char* FileName, uint32_t Flag,
                            TFileInfo& FileInfo) const {
  return Checked(FGetFileInfo, SPI_NAME_GetFileInfo)(Buf, Len, FileName, Flag, &FileInfo);
}

int32_t TAmSPI::GetFile(const char* Src, int32_t Len, void* Dest, uint32_t Flag, TProgressCallback ProgressCallback,
                        intptr_t Data) const {
  return Checked(FGetFile, SPI_NAME_GetFile)(Src, Len, Dest, Flag, ProgressCallback, Data);
}

int32_t TAmSPI::GetArchiveInfoW(const char16_t* Buf, int32_t Len, uint32_t Flag, HLOCAL& FileInfoHandle) const {
  return Checked(FGetArchiveInfoW, SPI_NAME_GetArchiveInfoW)(Buf, Len, Flag, &FileInfoHandle);
}

int32_t TAmSPI::GetFileInfoW(const char16_t* Buf, int32_t Len, const char16_t* FileName, uint32_t Flag,
                             TFileInfoW& FileInfo) const {
  return Checked(FGetFileInfoW, SPI_NAME_GetFileInfoW)(Buf, Len, FileName, Flag, &FileInfo);
}

int32_t TAmSPI::GetFileW(const char16_t* Src, int32_t Len, void* Dest, uint32_t Flag,
                         TProgressCallback ProgressCallback, intptr_t Data) const {
  return Checked(FGetFileW, SPI_NAME_GetFileW)(Src, Len, Dest, Flag, ProgressCallback, Data);
}

std::unique_ptr<TSPI> CreateSPIFromFile(const std::string& FileName, bool EnabledUnicodeAPI) {
  try {
    // The probe is a plain TSPI, which requires only GetPluginInfo, so any module that describes
    // itself gets classed before the stricter class checks its exports.
    const std::unique_ptr<TSPI> probe = TSPI::StaticClass().Create(FileName, EnabledUnicodeAPI);
    const std::string& version = probe->Version();
    // An unrecognised version gives a plain TSPI, which KindEnabled leaves disabled.
    const TSPIMetaClass& wrapperClass = version == SPI_VERSION_INPUT     ? TInSPI::StaticClass()
                                        : version == SPI_VERSION_ARCHIVE ? TAmSPI::StaticClass()
                                        : version == SPI_VERSION_EXPORT  ? TXnSPI::StaticClass()
                                                                         : TSPI::StaticClass();
    // The module is loaded a second time and described anew; the probe goes when this returns.
    return wrapperClass.Create(FileName, EnabledUnicodeAPI);
  } catch (const ESPIFOpenErrorSPI&) {
    // A file that cannot be opened or is no valid module gives null instead of an exception.
    return nullptr;
  } catch (const ESPIInvalidSPI&) {
    return nullptr;
  }
}
