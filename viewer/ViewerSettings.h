#pragma once
// The settings file's values: the window's outer bounds and what was opened last. Read once at the
// first show, written at every close request, key by key, so that anything else in the file stays.

#include <cstdint>
#include <string>

struct TViewerSettings {
  int top = 10;
  int left = 10;
  int height = 500;
  int width = 800;
  int32_t filOrZip = 0;   // hyoujiMode
  std::string zipFilMei;  // openFilmei

  // The file's values, the defaults above for keys it lacks (or for no file at all).
  static TViewerSettings Read(const std::string& FileName);
  // Raises what the settings file raises when it cannot be written.
  void Write(const std::string& FileName) const;
};
