#pragma once
// The settings file's values: where the window is and how large, and what was opened last. Read at
// the start, written at every close request, key by key, so that anything else in the file stays.
// The position is the window frame's top-left corner, the size is the inside's (the frame left out):
// both are what a window can be given back before it is shown, so a window comes back where it was,
// whatever frame the window manager draws around it.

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
