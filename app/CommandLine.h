#pragma once
// The program's command line: a path to open and the options --help and --version. "--" ends the
// options, so that a path beginning with '-' can be given; a lone "-" is a path too.

#include <string>
#include <vector>

struct TCommandLine {
  enum TAction { Run, ShowHelp, ShowVersion, Wrong };
  TAction Action = Run;
  // Run: the paths given; the viewer opens the first and ignores the rest.
  std::vector<std::string> Paths;
  // Wrong: what is wrong with the command line, one line for standard error.
  std::string Error;
};

// Options take effect in the order given: the first --help, --version or unknown option decides.
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// What --help prints.
std::string UsageText();
// What follows an error on standard error.
inline constexpr const char* kUsageHint = "Try 'tovasel --help' for more information.";
