#pragma once
// Turns a picture's colours into sRGB, the colours the host shows. Built once per picture from what
// the file says about its colours (an ICC profile, CICP code points, or PNG's chromaticities and
// gamma) and applied, in place, to the DIB's rows as the decoder writes them. An empty transform is
// what a picture without a description, or with one that is sRGB already (by name or in effect),
// gets: modules test it and skip the rows, so such pictures cost nothing. A description LittleCMS cannot use (damaged, not RGB,
// unknown code points) also gives an empty transform: the picture shows as sRGB, it never fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tvplugin {

class TMatrixShaper;

// CIE xy chromaticities of a white point and three primaries.
struct TChromaticities {
  double WhiteX, WhiteY, RedX, RedY, GreenX, GreenY, BlueX, BlueY;
};

class TColourTransform {
public:
  TColourTransform();
  ~TColourTransform();
  TColourTransform(TColourTransform&& other) noexcept;
  TColourTransform& operator=(TColourTransform&& other) noexcept;
  TColourTransform(const TColourTransform&) = delete;
  TColourTransform& operator=(const TColourTransform&) = delete;

  // BitCount is the DIB's: 24 (blue, green, red) or 32 (blue, green, red, alpha; alpha kept).
  static TColourTransform FromIcc(std::span<const uint8_t> Profile, int BitCount);
  // ITU-T H.273 colour primaries and transfer characteristics, as AVIF and HEIF carry them.
  static TColourTransform FromCicp(uint16_t Primaries, uint16_t Transfer, int BitCount);
  // PNG's cHRM and gAMA; Gamma is the file's (0.45455 for a 2.2 display gamma).
  static TColourTransform FromChromaticities(const TChromaticities& Chromaticities, double Gamma, int BitCount);

  explicit operator bool() const { return FTransform != nullptr || FShaper != nullptr; }
  // Count pixels in place. Safe to call from several threads at once on different pixels.
  void Apply(uint8_t* Pixels, size_t Count) const;

private:
  static TColourTransform ToSrgb(void* Profile, int BitCount);

  // One of the two: LittleCMS's own transform, or the tables of a matrix-shaper profile.
  void* FTransform = nullptr;  // cmsHTRANSFORM
  std::unique_ptr<TMatrixShaper> FShaper;
  size_t FPixelBytes = 3;
};

// The sRGB primaries and D65 white, what an untagged picture is taken to be.
inline constexpr TChromaticities kSrgbChromaticities{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

}  // namespace tvplugin
