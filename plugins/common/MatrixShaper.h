#pragma once
// The conversion of a matrix-shaper profile (curves and a 3 x 3 matrix: Adobe RGB, Display P3,
// ProPhoto, what CICP and PNG's chromaticities describe) to sRGB, in tables: each channel's level to
// linear light through the profile's own curve and on through the two profiles' colorants combined
// into one matrix, and back through the inverse of sRGB's curve. LittleCMS gives every number; the
// tables spare the per-pixel cost of its general path, about five times theirs.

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
  // Each contribution in 1/256 of a step: with the coefficients bounded, three of them and the
  // rounding stay within 32 bits.
  static constexpr int kFractionBits = 8;

  // What one level of one channel adds to each output channel, in steps of the way back: its linear
  // light times the column of the combined matrix. A pixel's three contributions summed are its sRGB
  // colour in linear light, four lanes at once (blue, green, red, and one unused): no multiplication
  // is left for the pixel.
  using TLanes = int32_t __attribute__((vector_size(16)));
  std::array<std::array<TLanes, 256>, 3> FContribution{};  // by input channel: blue, green, red
  std::array<uint8_t, kSteps + 1> FEncode{};
};

}  // namespace tvplugin
