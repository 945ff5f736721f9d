// The registry over real module files: the single instance, the places and their order, one load
// per path, extension registration, candidate order and the failures a search survives or not.

#include "SPITestSupport.h"
#include "platform/graphics/Picture.h"
#include "platform/files/ProgramFolders.h"
#include "spi/SPIBitmap.h"
#include "spi/SPIs.h"

#include <algorithm>

using namespace spitest;

namespace {

// The per-user registry file of one test, naming module folders under both keys.
class TRegistryFile {
public:
  // Points XDG_CONFIG_HOME at a scratch folder and writes Tovasel/registry.ini there. The second
  // section, only written when a legacy path is given, uses a lower-case key, an indented name and
  // a quoted value. The registry search must still accept that form.
  TRegistryFile(const std::string& folder, const std::string& legacyPath = "") {
    // The earlier value is kept so the destructor can restore it, or unset the variable when there
    // was none.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) FOld = old;
    setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1);
    std::filesystem::create_directories(FConfig / "Tovasel");
    std::string text = "; modules\n[Software\\Morvath\\Susie2\\Plugin]\nFolder=" + folder + "\n";
    if (!legacyPath.empty()) text += "[software\\morvath\\susie\\plug-in]\n  path = \"" + legacyPath + "\"\n";
    std::ofstream(FConfig / "Tovasel/registry.ini") << text;
  }
  ~TRegistryFile() {
    if (FOld) setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }

private:
  TScratchFolder FConfig;
  std::optional<std::string> FOld;
};

// A file removed when the test ends, for places outside the scratch folders.
struct TRemovedAtEnd {
  // Used for copies placed beside the executable and in the installation module folder, which
  // outlive any scratch folder.
  std::string Path;
  ~TRemovedAtEnd() { std::filesystem::remove(Path); }
};

// Switches the working directory for one scope and goes back to the earlier one when the scope
// ends.
struct TCurrentDirectory {
  std::filesystem::path Old = std::filesystem::current_path();
  explicit TCurrentDirectory(const std::string& path) { std::filesystem::current_path(path); }
  ~TCurrentDirectory() { std::filesystem::current_path(Old); }
};

// Keeps only file names in list order, so tests can compare both membership and order.
std::vector<std::string> ModuleNames(const TSPIs& spis) {
  std::vector<std::string> names;
  for (int i = 0; i < spis.Count(); ++i) names.push_back(std::filesystem::path(spis.Plugins(i)->FileName()).filename());
  return names;
}

// Counts exact, case-sensitive matches of the extension among TPicture's registered formats. This
// works even when several classes register the same extension.
size_t RegistrationsOf(const std::string& extension) {
  const auto formats = TPicture::FileFormats();
  return static_cast<size_t>(std::count_if(formats.begin(), formats.end(), [&](const auto& f) { return f.first == extension; }));
}

class SPIRegistry : public THandleLeakCheck {};

// A second TSPIs throws ESPIDupCreateSPIs and leaves SPIsInstance on the first. Once the first is
// destroyed, the pointer is null and a new registry may be made.
TEST_F(SPIRegistry, OnlyOneRegistryPerProcess) {
  {
    TSPIs first;
    EXPECT_EQ(SPIsInstance, &first);
    try {
      TSPIs second;
      ADD_FAILURE() << "second registry made";
    } catch (const ESPIDupCreateSPIs& e) {
      EXPECT_EQ(e.Message(), "TSPIs は複数生成できません");
    }
    EXPECT_EQ(SPIsInstance, &first);
  }
  EXPECT_EQ(SPIsInstance, nullptr);
  TSPIs again;
  EXPECT_EQ(SPIsInstance, &again);
}

TEST_F(SPIRegistry, StartsWithTheStoredDefaults) {
  TSPIs spis;
  EXPECT_TRUE(spis.MacBinary());
  EXPECT_FALSE(spis.GraphicPreview());
  EXPECT_TRUE(spis.AutoSearch());
  EXPECT_FALSE(spis.EnabledUnicodeAPI());
  EXPECT_EQ(spis.SearchOptions(), (TSPISearchOptions{spsSusieDir, spsAppDir}));
  EXPECT_EQ(TSPIs::GetDefaultGraphic(), &TSPIBitmap::StaticClass());
}

// One module in each of five places, named z down to v. A process-id tag keeps names unique,
// because the executable and installation folders are shared and not scratch.
TEST_F(SPIRegistry, PlacesAreSearchedInTheirOrder) {
  // Names in the opposite order of the places, so that the list shows the places' order.
  const std::string tag = "tvorder" + std::to_string(getpid());
  const TScratchFolder registered, legacy, current;
  registered.AddModule("plain", tag + "-z.spi");
  legacy.AddModule("plain", tag + "-y.spi");
  current.AddModule("plain", tag + "-w.spi");
  const TRegistryFile registry(registered.Path(), legacy.Path());
  // The executable's folder supplies the "x" module for spsAppDir.
  std::filesystem::copy_file(ModulePath("plain"), ExecutableFolder() + "/" + tag + "-x.spi");
  const TRemovedAtEnd inApp{ExecutableFolder() + "/" + tag + "-x.spi"};
  std::filesystem::create_directories(InstallationModuleFolder());
  // The installation module folder is the last place, after the current directory.
  std::filesystem::copy_file(ModulePath("plain"), InstallationModuleFolder() + "/" + tag + "-v.spi");
  const TRemovedAtEnd inInstallation{InstallationModuleFolder() + "/" + tag + "-v.spi"};
  const TCurrentDirectory cd(current.Path());

  TSPIs spis;
  spis.SetSearchOptions({spsSusieDir, spsAppDir, spsCurrentDir, spsSystemDir, spsWindowsDir});
  spis.Search(tag + "-*.spi");
  EXPECT_EQ(ModuleNames(spis), (std::vector<std::string>{tag + "-z.spi", tag + "-y.spi", tag + "-x.spi", tag + "-w.spi",
                                                         tag + "-v.spi"}));

  // The stored choice searches the registered folders and the executable's, not the current directory.
  spis.Clear();
  // Clear comes first: one path is loaded only once, so modules already in the list would
  // otherwise stay.
  spis.SetSearchOptions({spsSusieDir, spsAppDir});
  spis.Search(tag + "-*.spi");
  EXPECT_EQ(ModuleNames(spis), (std::vector<std::string>{tag + "-z.spi", tag + "-y.spi", tag + "-x.spi"}));
}

TEST_F(SPIRegistry, LoadedSearchesForModulesOnlyWhenAutoSearchIsSet) {
  const TScratchFolder registered;
  registered.AddModule("plain");
  const TRegistryFile registry(registered.Path());
  {
    // This registry ends with its block, since only one may exist at a time.
    TSPIs spis;
    spis.SetAutoSearch(false);
    spis.Loaded();
    EXPECT_EQ(spis.Count(), 0);
  }
  // Only the registered folder: the shipped modules sit beside this test's executable.
  TSPIs spis;
  // With AutoSearch left at its default of true, Loaded does search, here in the registered folder
  // only.
  spis.SetSearchOptions({spsSusieDir});
  spis.Loaded();
  EXPECT_EQ(ModuleNames(spis), std::vector<std::string>{"tvtest-plain.spi"});
}

// A pattern with its own folder leaves out the registered folder's module. It matches an
// upper-case ".SPI" name, but skips the hidden file and the directory named like a module.
TEST_F(SPIRegistry, AWildcardWithAFolderSearchesThatFolderAlone) {
  const TScratchFolder registered, named;
  registered.AddModule("plain");
  named.AddModule("nopreview");
  named.AddModule("plain", "UPPER.SPI");
  WriteFile(named / ".hidden.spi", {});
  std::filesystem::create_directories(named / "folder.spi");
  const TRegistryFile registry(registered.Path());
  TSPIs spis;
  spis.SetSearchOptions({});
  spis.Search(named.Path() + "/*.spi");
  EXPECT_EQ(ModuleNames(spis), (std::vector<std::string>{"tvtest-nopreview.spi", "UPPER.SPI"}));
}

// "Mods" and "mods" are two folders on a case-sensitive file system. Even so, the registry counts
// their files as one path, and "./" makes no difference either. IndexOfSPIName also finds the
// module under an all-capitals spelling that does not exist on disk.
TEST_F(SPIRegistry, OnePathIsLoadedOnceWhateverItsLetterCase) {
  const TScratchFolder root;
  root.AddModule("plain", "Mods/a.spi");
  root.AddModule("plain", "mods/a.spi");
  root.AddModule("plain", "other/a.spi");
  TSPIs spis;
  spis.Search(root / "Mods/*.spi");
  spis.Search(root / "Mods/./*.spi");
  spis.Search(root / "mods/*.spi");
  EXPECT_EQ(spis.Count(), 1);
  EXPECT_EQ(spis.IndexOfSPIName(root / "MODS/A.SPI"), 0);
  // The same name in another folder is another module.
  spis.Search(root / "other/*.spi");
  EXPECT_EQ(spis.Count(), 2);
}

// Each filter is split at ';' and its pieces are registered from last to first. "*.tvp;*.tvpx"
// gives tvpx then tvp. A trailing ';' gives an empty extension first. Every call gets TSPIBitmap
// as its proposed class.
TEST_F(SPIRegistry, EveryPieceOfEveryFilterIsRegisteredLastPieceFirst) {
  const TScratchFolder folder;
  folder.AddModule("plain", "a.spi");
  folder.AddModule("topdown", "b.spi");
  folder.AddModule("archive", "c.spi");
  std::vector<std::pair<std::string, std::string>> registered;
  TSPIs spis;
  spis.OnPictureRegister = [&](TSPIs&, TInSPI&, const std::string& extension, const std::string& description,
                               const TGraphicClass*& graphicClass) {
    EXPECT_EQ(graphicClass, &TSPIBitmap::StaticClass());
    registered.emplace_back(extension, description);
  };
  spis.Search(folder / "*.spi");
  EXPECT_EQ(registered, (std::vector<std::pair<std::string, std::string>>{
                            {"tvpx", "Tovasel test picture"},
                            {"tvp", "Tovasel test picture"},
                            {"tvq", "Tovasel test picture Q"},
                            {"", "Tovasel test picture, rows from the top"},  // the trailing ';'
                            {"tvd", "Tovasel test picture, rows from the top"},
                        }));
  // The archive module is listed and counted all the same.
  EXPECT_EQ(spis.Count(), 3);
  // Format lookup ignores letter case here.
  EXPECT_EQ(TPicture::FileFormatClass("TVPX"), &TSPIBitmap::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass("tva"), nullptr);
}

// A class the handler changes stays in force for the later pieces of the same filter entry.
// Nulling it at "tvpx" therefore also stops "tvp", while the following "tvq" entry begins again
// with TSPIBitmap.
TEST_F(SPIRegistry, TheHandlersClassCarriesOverToTheRestOfItsEntry) {
  const TScratchFolder folder;
  folder.AddModule("plain");
  const size_t tvpBefore = RegistrationsOf("tvp");
  TSPIs spis;
  spis.OnPictureRegister = [&](TSPIs&, TInSPI&, const std::string& extension, const std::string&,
                               const TGraphicClass*& graphicClass) {
    if (extension == "tvpx") graphicClass = nullptr;  // suppresses "tvp" too
    if (extension == "tvq") {
      EXPECT_EQ(graphicClass, &TSPIBitmap::StaticClass());  // the next entry starts afresh
      graphicClass = &TBitmap::StaticClass();
    }
  };
  spis.Search(folder / "*.spi");
  // The count taken before the search shows that no "tvp" registration was added.
  EXPECT_EQ(RegistrationsOf("tvp"), tvpBefore);
  EXPECT_EQ(TPicture::FileFormatClass("tvq"), &TBitmap::StaticClass());
}

// Modules whose last filter pattern matches the file's extension, compared without letter case,
// come first, most recently added first. The rest follow in the order they were added. For ".TVP",
// "second" and the nopreview module match; plain only declares "tvpx" last. Only the loader class
// takes in the archive module.
TEST_F(SPIRegistry, CandidatesThatDeclareTheExtensionComeFirstLastOneInFront) {
  const TScratchFolder folder;
  TSPIs spis;
  for (const char* variant : {"plain", "nopreview", "archive", "infofail"}) spis.Add(CreateSPIFromFile(ModulePath(variant), false));
  spis.Add(CreateSPIFromFile(folder.AddModule("nopreview", "second.spi"), false));
  const auto names = [&](const std::string& file, std::initializer_list<TSPIClass> classes) {
    std::vector<TSPI*> list;
    spis.FindPluginList(std::vector<TSPIClass>(classes), file, list);
    std::vector<std::string> result;
    for (TSPI* spi : list) result.push_back(std::filesystem::path(spi->FileName()).stem());
    return result;
  };
  const TSPIClass input = &TInSPI::StaticClass();
  EXPECT_EQ(names("/a/b.TVP", {input}),
            (std::vector<std::string>{"second", "tvtest-nopreview", "tvtest-plain", "tvtest-infofail"}));
  // Of "*.tvp;*.tvpx" only the last pattern counts.
  EXPECT_EQ(names("b.tvpx", {input}),
            (std::vector<std::string>{"tvtest-plain", "tvtest-nopreview", "tvtest-infofail", "second"}));
  // The dot in the folder name gives no extension, so the list keeps the adding order.
  EXPECT_EQ(names("/a.tvp/noext", {input}),
            (std::vector<std::string>{"tvtest-plain", "tvtest-nopreview", "tvtest-infofail", "second"}));
  EXPECT_EQ(names("noext", {&TLoaderSPI::StaticClass()}),
            (std::vector<std::string>{"tvtest-plain", "tvtest-nopreview", "tvtest-archive", "tvtest-infofail", "second"}));
}

// The module lacking a required export throws ESPIInvalidAPI out of Search. The search stops
// there, keeping "a.spi" and never loading "c.spi".
TEST_F(SPIRegistry, AMissingRequiredExportEndsTheSearch) {
  const TScratchFolder folder;
  folder.AddModule("plain", "a.spi");
  folder.AddModule("nopicture", "b.spi");
  folder.AddModule("plain", "c.spi");
  TSPIs spis;
  EXPECT_THROW(spis.Search(folder / "*.spi"), ESPIInvalidAPI);
  EXPECT_EQ(ModuleNames(spis), std::vector<std::string>{"a.spi"});
}

// Unlike a missing export, each of these is only dropped and the search goes on: a file that is no
// module, a path refused by OnSearching before loading, a module refused by OnSearch, and an
// exception from OnSearch or from OnPictureRegister.
TEST_F(SPIRegistry, FilesThatAreNoModuleAndRefusedModulesAreSkipped) {
  const TScratchFolder folder;
  WriteFile(folder / "a-garbage.spi", std::vector<uint8_t>(4096, 0x7F));
  folder.AddModule("plain", "b-refused-by-name.spi");
  folder.AddModule("plain", "c-refused.spi");
  folder.AddModule("plain", "d-handler-fails.spi");
  folder.AddModule("plain", "e-registration-fails.spi");
  folder.AddModule("nopreview", "f-kept.spi");
  TSPIs spis;
  spis.OnSearching = [](TSPIs&, const std::string& path, bool& accept) { accept = path.find("by-name") == std::string::npos; };
  spis.OnSearch = [](TSPIs&, TSPI& spi, bool& accept) {
    accept = spi.FileName().find("c-refused") == std::string::npos;
    // Here accept is already true, yet the module is dropped because the handler threw.
    if (spi.FileName().find("handler-fails") != std::string::npos) throw Exception("handler");
  };
  spis.OnPictureRegister = [](TSPIs&, TInSPI& spi, const std::string&, const std::string&, const TGraphicClass*&) {
    if (spi.FileName().find("registration-fails") != std::string::npos) throw Exception("registration");
  };
  spis.Search(folder / "*.spi");
  EXPECT_EQ(ModuleNames(spis), std::vector<std::string>{"f-kept.spi"});
}

TEST_F(SPIRegistry, ListOperationsAndTheForcedLoader) {
  TSPIs spis;
  spis.Add(CreateSPIFromFile(ModulePath("plain"), false));
  spis.Add(CreateSPIFromFile(ModulePath("nopreview"), false));
  // Inserting at 0 puts "lower" in front of the two added before it.
  spis.Insert(0, CreateSPIFromFile(ModulePath("lower"), false));
  EXPECT_EQ(ModuleNames(spis), (std::vector<std::string>{"tvtest-lower.spi", "tvtest-plain.spi", "tvtest-nopreview.spi"}));
  // Swapping gives nopreview, plain, lower, so the nopreview module at 0 becomes the forced
  // loader.
  spis.Exchange(0, 2);
  EXPECT_EQ(spis.IndexOf(spis.Plugins(2)), 2);
  auto* forced = dynamic_cast<TInSPI*>(spis.Plugins(0));
  spis.SetGraphicForcedLoader(forced);
  // Removing the forced loader's module also clears GraphicForcedLoader.
  spis.Remove(forced);
  EXPECT_EQ(spis.GraphicForcedLoader(), nullptr);
  EXPECT_EQ(ModuleNames(spis), (std::vector<std::string>{"tvtest-plain.spi", "tvtest-lower.spi"}));
  spis.Clear();
  EXPECT_EQ(spis.Count(), 0);
  EXPECT_EQ(spis.IndexOfSPIName(ModulePath("plain")), -1);
}

}  // namespace
