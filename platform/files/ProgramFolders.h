#pragma once
// Where the program and its decoder modules live. Folders are absolute, without a trailing '/'.

#include <string>

// The folder of the running executable (its real path).
std::string ExecutableFolder();
// Whether the copy of the program in this folder was installed: an install leaves the file "installed"
// beside the program, and only such a copy counts as installed. A build tree or an unpacked folder has
// no such file and is a portable copy, whether or not its folder can be written.
bool IsInstalledCopy(const std::string& programFolder);
// Modules installed for every program of the system: those of the system's own copy (prefix /usr).
std::string SystemModuleFolder();
// Modules of this installation, <prefix>/lib/tovasel: where an install puts them, beside the program
// itself (<prefix>/lib/tovasel/Tovasel, which bin/tovasel links to). A program run from a build's
// bin folder counts the build as its prefix.
std::string InstallationModuleFolder();
