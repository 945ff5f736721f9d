#pragma once
// The conversion of a matrix-shaper profile (curves and a 3 x 3 matrix: Adobe RGB, Display P3,
// ProPhoto, what CICP and PNG's chromaticities describe) to sRGB, in tables: each channel to linear
// light through the profile's own curve, the two profiles' colorants combined into one matrix, and
// back through the inverse of sRGB's curve. LittleCMS gives every number; the tables spare the
// per-pixel cost of its general path, several times that of decoding a JPEG row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tvplugin {

class TMatrixShaper {
public:
  // Source and Srgb are cmsHPROFILE. Null when the source is not a matrix-shaper profile.
  static std::unique_ptr<TMatrixShaper> From(void* Source, void* Srgb);

  // Count pixels of PixelBytes bytes (blue, green, red first) in place.
  void Apply(uint8_t* Pixels, size_t Count, size_t PixelBytes) const;

private:
  // Steps of the linear-light axis for the way back: fine enough near black, where sRGB's curve is
  // steepest, to stay within a level of the exact value.
  static constexpr int kSteps = 16384;

  // Fixed point: linear light in 1/65536, the matrix in 1/65536 of a step; integers run about twice
  // as fast as floats here, and 64 bits leave room for any gamut.
  static constexpr int kShift = 32;
  std::array<std::array<int64_t, 256>, 3> FLinear{};  // red, green, blue
  std::array<std::array<int64_t, 3>, 3> FMatrix{};    // sRGB red, green, blue from red, green, blue
  std::array<uint8_t, kSteps + 1> FEncode{};
};

}  // namespace tvplugin
