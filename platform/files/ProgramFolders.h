#pragma once
// Where the program and its decoder modules live. Folders are absolute, without a trailing '/'.

#include <string>

// The folder of the running executable (its real path).
std::string ExecutableFolder();
// Modules installed for every program of the system: those of the system's own copy (prefix /usr).
std::string SystemModuleFolder();
// Modules of this installation, <prefix>/lib/tovasel: where an install puts them, beside the program
// itself (<prefix>/lib/tovasel/Tovasel, which bin/tovasel links to). A program run from a build's
// bin folder counts the build as its prefix.
std::string InstallationModuleFolder();
