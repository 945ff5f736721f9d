#pragma once
// The About dialog's text: the version line on top (also what --version prints), and the help text
// under it, one element a line.

#include <span>
#include <string_view>

inline constexpr const char* kVersionLine = "Tovasel V1.6";

std::span<const std::string_view> HelpLines();
