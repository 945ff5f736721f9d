// The program entry: the command line's options first, then one viewer at a time. A second start
// without a path brings the running viewer to the front; a second start with a path closes the
// running viewer (it saves its settings first) and becomes the viewer itself.

#include "CommandLine.h"
#include "Form_Tovasel.h"
#include "HelpText.h"
#include "TovaselApplication.h"
#include "decoding/DecoderClient.h"
#include "platform/desktop/SingleInstance.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kMutexName = "MyUniqueAppMutex_Tovasel";

int RunViewer(char* programPath, std::vector<std::string> paths) {
  const TProgramFiles files = TProgramFiles::OfThisProgram();
  // The decoding process starts first of all, and loads its modules while the application and the
  // window are made. Without it the viewer could show nothing: that is said, and the viewer ends.
  std::optional<TStartedDecoder> started;
  std::string startError;
  try {
    started = TDecoderClient::Start(TDecoderOptions{.Program = {}, .ScratchFolder = ScratchFolderIn(files.DataFolder)});
  } catch (const std::exception& error) {
    startError = error.what();
  }
  // The command line is ours: Qt sees the program's path alone, so no path is taken for one of its
  // options (its settings come from the environment, QT_QPA_PLATFORM and the like).
  int qtArgc = 1;
  char* qtArgv[] = {programPath, nullptr};
  TTovaselApplication application(qtArgc, qtArgv);
  if (!started) {
    TTovaselApplication::ShowError(startError);
    return 1;
  }
  TDecoderClient decoder(std::move(*started));
  TForm_Tovasel window(std::move(paths), files, decoder);
  TWindowEndpoint endpoint(
      kWindowClassName, [&window] { window.close(); },
      [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.raise();
        window.activateWindow();
      });
  window.show();
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const TCommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (commandLine.Action) {
    case TCommandLine::ShowHelp:
      std::cout << UsageText() << std::flush;
      return std::cout ? 0 : 1;
    case TCommandLine::ShowVersion:
      std::cout << kVersionLine << std::endl;
      return std::cout ? 0 : 1;
    case TCommandLine::Wrong:
      std::cerr << "tovasel: " << commandLine.Error << '\n' << kUsageHint << std::endl;
      return 2;
    case TCommandLine::Run:
      break;
  }

  const TNamedMutex mutex(kMutexName);
  if (mutex.Valid() && mutex.AlreadyExisted()) {
    if (!FindWindow(kWindowClassName)) return 0;
    if (commandLine.Paths.empty()) {
      SetForegroundWindow(kWindowClassName);
      return 0;
    }
    SendCloseMessage(kWindowClassName);
  }
  static char fallbackPath[] = "tovasel";
  return RunViewer(argc > 0 ? argv[0] : fallbackPath, commandLine.Paths);
}
