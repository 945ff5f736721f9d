#pragma once
// The two forms of text the module interface takes: single-byte (UTF-8) and wide (UTF-16).

#include <string>

std::u16string ToUtf16(const std::string& Text);
std::string FromUtf16(const std::u16string& Text);
