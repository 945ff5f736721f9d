#pragma once
// Turns a picture's colours into sRGB, the colours the host shows. Built once per picture from what
// the file says about its colours (an ICC profile, CICP code points, or PNG's chromaticities and
// gamma) and applied, in place, to the DIB's rows as the decoder writes them. An empty transform is
// what a picture without a description, or with one that is sRGB already (by name or in effect),
// gets: modules test it and skip the rows, so such pictures cost nothing. A description LittleCMS cannot
// use (damaged, not of the picture's kind, unknown code points) also gives an empty transform: the
// picture shows as sRGB, it never fails.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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
  // A grey picture's profile (a grey one), the picture handed out with blue, green and red equal.
  static TColourTransform FromGreyIcc(std::span<const uint8_t> Profile, int BitCount);
  // ITU-T H.273 colour primaries and transfer characteristics, as AVIF and HEIF carry them.
  static TColourTransform FromCicp(uint16_t Primaries, uint16_t Transfer, int BitCount);
  // PNG's cHRM and gAMA; Gamma is the file's (0.45455 for a 2.2 display gamma).
  static TColourTransform FromChromaticities(const TChromaticities& Chromaticities, double Gamma, int BitCount);

  explicit operator bool() const { return FTransform != nullptr || FShaper != nullptr || !FGreyLevels.empty(); }
  // Count pixels in place. Safe to call from several threads at once on different pixels.
  void Apply(uint8_t* Pixels, size_t Count) const;

private:
  static TColourTransform ToSrgb(void* Profile, int BitCount);

  // One of three: LittleCMS's own transform, the tables of a matrix-shaper profile, or for a grey
  // picture the sRGB colour of each of its 256 levels (blue, green, red), as LittleCMS gives it.
  void* FTransform = nullptr;  // cmsHTRANSFORM
  std::unique_ptr<TMatrixShaper> FShaper;
  std::vector<uint8_t> FGreyLevels;
  size_t FPixelBytes = 3;
};

// The sRGB primaries and D65 white, what an untagged picture is taken to be.
inline constexpr TChromaticities kSrgbChromaticities{0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};

}  // namespace tvplugin
