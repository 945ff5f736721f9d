#pragma once
// Path and name text, on the text alone (the file system is not asked). '/' and '\' both separate
// folders, as in the lists of archives made on any system.

#include <string>

// The folder part of a path, without a trailing separator; the root keeps its own.
std::string FolderPart(const std::string& Path);
// The text from the last '.' after the last separator, dot included; empty when there is none.
std::string ExtensionPart(const std::string& Path);
// The text after the last separator or ':'.
std::string FileNamePart(const std::string& Path);
// ASCII letters in lower case; other characters unchanged.
std::string LowerCase(std::string Text);
// Every letter in upper case (Unicode).
std::string UpperCase(const std::string& Text);
// Equal without regard to case (Unicode case folding).
bool SameText(const std::string& A, const std::string& B);
