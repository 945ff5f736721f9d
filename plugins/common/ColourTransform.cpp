#include "ColourTransform.h"

#include "MatrixShaper.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include <lcms2.h>

namespace tvplugin {

namespace {

// The sRGB curve as LittleCMS's parametric type 4.
cmsToneCurve* SrgbCurve() {
  const cmsFloat64Number parameters[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

bool Near(double a, double b, double within) { return std::fabs(a - b) <= within; }

bool IsSrgbGamut(const TChromaticities& c) {
  const TChromaticities& s = kSrgbChromaticities;
  constexpr double within = 0.002;
  return Near(c.WhiteX, s.WhiteX, within) && Near(c.WhiteY, s.WhiteY, within) && Near(c.RedX, s.RedX, within) &&
         Near(c.RedY, s.RedY, within) && Near(c.GreenX, s.GreenX, within) && Near(c.GreenY, s.GreenY, within) &&
         Near(c.BlueX, s.BlueX, within) && Near(c.BlueY, s.BlueY, within);
}

// An RGB matrix-shaper profile of these chromaticities with one curve for all three channels.
// Takes the curve.
cmsHPROFILE RgbProfile(const TChromaticities& c, cmsToneCurve* curve) {
  if (curve == nullptr) return nullptr;
  const cmsCIExyY white{c.WhiteX, c.WhiteY, 1.0};
  const cmsCIExyYTRIPLE primaries{{c.RedX, c.RedY, 1.0}, {c.GreenX, c.GreenY, 1.0}, {c.BlueX, c.BlueY, 1.0}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return profile;
}

// H.273 colour primaries we know, with the white each names.
bool CicpChromaticities(uint16_t primaries, TChromaticities& c) {
  constexpr double d65x = 0.3127, d65y = 0.3290;
  switch (primaries) {
    case 1: c = kSrgbChromaticities; return true;                                           // BT.709
    case 5: c = {d65x, d65y, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06}; return true;              // BT.601 625
    case 6: case 7: c = {d65x, d65y, 0.630, 0.340, 0.310, 0.595, 0.155, 0.070}; return true;  // BT.601 525
    case 9: c = {d65x, d65y, 0.708, 0.292, 0.170, 0.797, 0.131, 0.046}; return true;        // BT.2020
    case 11: c = {0.314, 0.351, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}; return true;     // DCI-P3
    case 12: c = {d65x, d65y, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}; return true;       // Display P3
    default: return false;
  }
}

// H.273 transfer characteristics we can show on an sRGB screen. The BT.709 family is taken as sRGB's
// curve, as displays and the other viewers do; PQ, HLG and the rest are left alone.
enum class TTransfer { Srgb, Gamma22, Gamma28, Linear, Unknown };

TTransfer CicpTransfer(uint16_t transfer) {
  switch (transfer) {
    case 1: case 2: case 6: case 13: case 14: case 15: return TTransfer::Srgb;
    case 4: return TTransfer::Gamma22;
    case 5: return TTransfer::Gamma28;
    case 8: return TTransfer::Linear;
    default: return TTransfer::Unknown;
  }
}

// Colours to try a conversion on: a 6 x 6 x 6 grid and every grey level, blue, green, red (, alpha).
class TSampleColours {
public:
  explicit TSampleColours(size_t pixelBytes) : FBytes(kCount * pixelBytes) {
    uint8_t* p = FBytes.data();
    for (int b = 0; b < 6; ++b)
      for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r, p += pixelBytes) {
          p[0] = static_cast<uint8_t>(b * 51);
          p[1] = static_cast<uint8_t>(g * 51);
          p[2] = static_cast<uint8_t>(r * 51);
        }
    for (int level = 0; level < 256; ++level, p += pixelBytes) p[0] = p[1] = p[2] = static_cast<uint8_t>(level);
  }
  static constexpr size_t kCount = 6 * 6 * 6 + 256;
  std::vector<uint8_t> Copy() const { return FBytes; }
  // Whether two conversions of the samples agree to the level.
  static bool Agree(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i] - b[i]) > 1) return false;
    return true;
  }

private:
  std::vector<uint8_t> FBytes;
};

}  // namespace

TColourTransform::TColourTransform() = default;

TColourTransform::~TColourTransform() {
  if (FTransform != nullptr) cmsDeleteTransform(FTransform);
}

TColourTransform::TColourTransform(TColourTransform&& other) noexcept
    : FTransform(std::exchange(other.FTransform, nullptr)),
      FShaper(std::move(other.FShaper)),
      FGreyLevels(std::move(other.FGreyLevels)),
      FPixelBytes(other.FPixelBytes) {}

TColourTransform& TColourTransform::operator=(TColourTransform&& other) noexcept {
  if (this != &other) {
    if (FTransform != nullptr) cmsDeleteTransform(FTransform);
    FTransform = std::exchange(other.FTransform, nullptr);
    FShaper = std::move(other.FShaper);
    FGreyLevels = std::move(other.FGreyLevels);
    FPixelBytes = other.FPixelBytes;
  }
  return *this;
}

TColourTransform TColourTransform::ToSrgb(void* Profile, int BitCount) {
  if (Profile == nullptr) return {};
  cmsHPROFILE source = Profile;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  TColourTransform colour;
  colour.FPixelBytes = static_cast<size_t>(BitCount / 8);
  if (srgb != nullptr && cmsGetColorSpace(source) == cmsSigRgbData && (BitCount == 24 || BitCount == 32)) {
    const cmsUInt32Number format = BitCount == 32 ? TYPE_BGRA_8 : TYPE_BGR_8;
    // No one-pixel cache: the transform is shared by the decoder's threads.
    colour.FTransform = cmsCreateTransform(source, format, srgb, format, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
  }
  if (colour.FTransform != nullptr) {
    const TSampleColours samples(colour.FPixelBytes);
    const std::vector<uint8_t> unchanged = samples.Copy();
    std::vector<uint8_t> exact = samples.Copy();
    cmsDoTransform(colour.FTransform, exact.data(), exact.data(), TSampleColours::kCount);
    // A profile that is sRGB under another name (cameras and editors embed sRGB's) costs nothing.
    if (TSampleColours::Agree(exact, unchanged)) colour = {};
    // The tables take LittleCMS's place where they give its colours.
    if (auto shaper = TMatrixShaper::From(source, srgb); colour && shaper) {
      std::vector<uint8_t> tabled = samples.Copy();
      shaper->Apply(tabled.data(), TSampleColours::kCount, colour.FPixelBytes);
      if (TSampleColours::Agree(exact, tabled)) {
        cmsDeleteTransform(std::exchange(colour.FTransform, nullptr));
        colour.FShaper = std::move(shaper);
      }
    }
  }
  if (srgb != nullptr) cmsCloseProfile(srgb);
  cmsCloseProfile(source);
  return colour;
}

TColourTransform TColourTransform::FromIcc(std::span<const uint8_t> Profile, int BitCount) {
  if (Profile.empty() || Profile.size() > UINT32_MAX) return {};
  return ToSrgb(cmsOpenProfileFromMem(Profile.data(), static_cast<cmsUInt32Number>(Profile.size())), BitCount);
}

TColourTransform TColourTransform::FromGreyIcc(std::span<const uint8_t> Profile, int BitCount) {
  if (Profile.empty() || Profile.size() > UINT32_MAX || (BitCount != 24 && BitCount != 32)) return {};
  cmsHPROFILE grey = cmsOpenProfileFromMem(Profile.data(), static_cast<cmsUInt32Number>(Profile.size()));
  if (grey == nullptr) return {};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = nullptr;
  if (srgb != nullptr && cmsGetColorSpace(grey) == cmsSigGrayData)
    transform = cmsCreateTransform(grey, TYPE_GRAY_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
  TColourTransform colour;
  if (transform != nullptr) {
    std::vector<uint8_t> levels(256), converted(3 * levels.size());
    for (size_t level = 0; level < levels.size(); ++level) levels[level] = static_cast<uint8_t>(level);
    cmsDoTransform(transform, levels.data(), converted.data(), static_cast<cmsUInt32Number>(levels.size()));
    cmsDeleteTransform(transform);
    // A grey of sRGB's curve under another name costs nothing.
    bool keepsEveryLevel = true;
    for (size_t i = 0; i < converted.size(); ++i) keepsEveryLevel = keepsEveryLevel && std::abs(converted[i] - levels[i / 3]) <= 1;
    if (!keepsEveryLevel) {
      colour.FGreyLevels = std::move(converted);
      colour.FPixelBytes = static_cast<size_t>(BitCount / 8);
    }
  }
  if (srgb != nullptr) cmsCloseProfile(srgb);
  cmsCloseProfile(grey);
  return colour;
}

TColourTransform TColourTransform::FromCicp(uint16_t Primaries, uint16_t Transfer, int BitCount) {
  TChromaticities chromaticities;
  // Unspecified primaries are sRGB's.
  if (!CicpChromaticities(Primaries == 2 ? 1 : Primaries, chromaticities)) return {};
  const TTransfer transfer = CicpTransfer(Transfer);
  if (transfer == TTransfer::Unknown) return {};
  if (transfer == TTransfer::Srgb && IsSrgbGamut(chromaticities)) return {};
  cmsToneCurve* curve = transfer == TTransfer::Srgb      ? SrgbCurve()
                        : transfer == TTransfer::Gamma22 ? cmsBuildGamma(nullptr, 2.2)
                        : transfer == TTransfer::Gamma28 ? cmsBuildGamma(nullptr, 2.8)
                                                         : cmsBuildGamma(nullptr, 1.0);
  return ToSrgb(RgbProfile(chromaticities, curve), BitCount);
}

TColourTransform TColourTransform::FromChromaticities(const TChromaticities& Chromaticities, double Gamma, int BitCount) {
  if (!(Gamma > 0.01 && Gamma < 10) || !(Chromaticities.WhiteY > 0)) return {};
  // A gamma near 1/2.2 over sRGB's primaries is how many writers say "sRGB": it stays as it is.
  if (Near(Gamma, 1 / 2.2, 0.01) && IsSrgbGamut(Chromaticities)) return {};
  return ToSrgb(RgbProfile(Chromaticities, cmsBuildGamma(nullptr, 1 / Gamma)), BitCount);
}

void TColourTransform::Apply(uint8_t* Pixels, size_t Count) const {
  if (!FGreyLevels.empty()) {
    // Blue, green and red are the same level: blue stands for it.
    for (uint8_t* p = Pixels; Count > 0; --Count, p += FPixelBytes) {
      const uint8_t* colour = &FGreyLevels[3 * size_t{p[0]}];
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
    }
  } else if (FShaper != nullptr)
    FShaper->Apply(Pixels, Count, FPixelBytes);
  else if (FTransform != nullptr && Count > 0)
    cmsDoTransform(FTransform, Pixels, Pixels, static_cast<cmsUInt32Number>(Count));
}

}  // namespace tvplugin
