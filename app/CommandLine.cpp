/*
 * Builds a TCommandLine in one pass over the arguments. Plain arguments collect as paths, "--"
 * turns every later argument into a path, and the first other option stops the scan and alone
 * decides the action.
 */
#include "app/CommandLine.h"

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
  TCommandLine commandLine;
  bool optionsEnded = false;
  for (const std::string& argument : Arguments) {
    // Anything shorter than two characters is a path, so "-" and "" are paths. After "--" even
    // "--help" is a path: ["a", "--", "--help"] gives Paths {"a", "--help"}.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      commandLine.Paths.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      // Paths collected before the option are dropped: "pic.jpg --help" only prints help.
      return {TCommandLine::ShowHelp, {}, {}};
    } else if (argument == "--version") {
      return {TCommandLine::ShowVersion, {}, {}};
    } else {
      return {TCommandLine::Wrong, {}, "unknown option '" + argument + "'"};
    }
  }
  return commandLine;
}

std::string UsageText() {
  return "Usage: tovasel [PICTURE | FOLDER | ZIPFILE]\n"
         "       tovasel -- PATH       (a path that begins with '-')\n"
         "\n"
         "Shows PICTURE among the pictures of its folder's whole tree, the pictures of FOLDER's tree, or\n"
         "the pictures in ZIPFILE (.zip or .cbz). Without a path it opens what was open when it last closed.\n"
         "One viewer runs at a time: a start with a path closes the running viewer and opens the path; a\n"
         "start without one brings the running viewer to the front.\n"
         "\n"
         "Options:\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "  --         end the options: what follows is a path\n";
}
