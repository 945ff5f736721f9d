#pragma once
// A CMYK picture's colours in sRGB through the ICC profile it carries (LittleCMS, perceptual): print
// profiles are tables, which only the library's own transform reads. Empty when the profile is
// damaged or not a CMYK one; the module then falls back on its plain conversion.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tvplugin {

class TCmykColours {
public:
  TCmykColours() = default;
  ~TCmykColours();
  TCmykColours(TCmykColours&& other) noexcept;
  TCmykColours& operator=(TCmykColours&& other) noexcept;
  TCmykColours(const TCmykColours&) = delete;
  TCmykColours& operator=(const TCmykColours&) = delete;

  // Inverted: 255 is no ink, as Adobe's applications write CMYK JPEGs.
  static TCmykColours FromIcc(std::span<const uint8_t> Profile, bool Inverted);

  explicit operator bool() const { return FTransform != nullptr; }
  // Count pixels of cyan, magenta, yellow, black to blue, green, red. One thread at a time.
  void Convert(const uint8_t* Cmyk, uint8_t* Bgr, size_t Count) const;

private:
  void* FTransform = nullptr;  // cmsHTRANSFORM
};

}  // namespace tvplugin
