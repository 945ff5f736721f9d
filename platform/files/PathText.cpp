/*
 * Splits paths into folder, file name and extension by looking at the text alone, with '/' and '\'
 * treated the same, and changes or compares case. LowerCase touches only ASCII letters, while
 * UpperCase and SameText go through QString and so apply its Unicode rules.
 */
#include "platform/files/PathText.h"

#include <QString>

std::string FolderPart(const std::string& Path) {
  const size_t slash = Path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  // The root keeps its separator: it has no other name.
  return slash == 0 ? Path.substr(0, 1) : Path.substr(0, slash);
}

std::string ExtensionPart(const std::string& Path) {
  const size_t dot = Path.find_last_of('.');
  const size_t slash = Path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder, so "a.b/c" gives "" and "a/c.txt" gives
  // ".txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Path.substr(dot);
}

std::string FileNamePart(const std::string& Path) {
  // Unlike FolderPart, ':' also ends the folder part here, so "C:name" gives "name".
  const size_t separator = Path.find_last_of("/\\:");
  return separator == std::string::npos ? Path : Path.substr(separator + 1);
}

std::string LowerCase(std::string Text) {
  for (char& c : Text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return Text;
}

std::string UpperCase(const std::string& Text) { return QString::fromStdString(Text).toUpper().toStdString(); }

bool SameText(const std::string& A, const std::string& B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}
