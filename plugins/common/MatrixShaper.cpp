/*
 * Replaces LittleCMS with integer tables when both profiles are matrix-shapers. For each input
 * channel and 8-bit level, a table holds that level's linear light times the combined
 * source-to-sRGB matrix, scaled by kSteps and 2^kFractionBits, for each output lane. FEncode maps
 * each of the kSteps + 1 linear steps back to an 8-bit sRGB level. Apply sums three table rows per
 * pixel, rounds, clamps and looks the result up. From returns null whenever a tag, the inverse or
 * a coefficient is unusable.
 */
#include "MatrixShaper.h"

#include <algorithm>
#include <cmath>

#include <lcms2.h>

namespace tvplugin {

namespace {

using TMatrix = std::array<std::array<double, 3>, 3>;

// The largest matrix coefficient the tables take (ProPhoto's largest is about 2): three
// contributions of 64 x 2^14 steps in 2^8 a step stay inside 32 bits.
constexpr double kLargestCoefficient = 64;

// The colorants as columns: XYZ (D50) of full red, green and blue.
bool Colorants(cmsHPROFILE profile, TMatrix& m) {
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int column = 0; column < 3; ++column) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[column]));
    if (xyz == nullptr) return false;
    m[0][column] = xyz->X;
    m[1][column] = xyz->Y;
    m[2][column] = xyz->Z;
  }
  return true;
}

bool Invert(const TMatrix& m, TMatrix& inverse) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // A singular or non-finite matrix has no usable inverse.
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Cofactors taken cyclically carry their own signs, and reading them at (c, r) transposes
      // them into the adjugate.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  return true;
}

}  // namespace

std::unique_ptr<TMatrixShaper> TMatrixShaper::From(void* Source, void* Srgb) {
  if (!cmsIsMatrixShaper(Source) || !cmsIsMatrixShaper(Srgb)) return nullptr;
  TMatrix source, srgb, toSrgb;
  if (!Colorants(Source, source) || !Colorants(Srgb, srgb) || !Invert(srgb, toSrgb)) return nullptr;
  const auto* encodeCurve = static_cast<const cmsToneCurve*>(cmsReadTag(Srgb, cmsSigRedTRCTag));
  if (encodeCurve == nullptr) return nullptr;

  TMatrix combined;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      // combined is the inverse of sRGB's colorants times the source's colorants: source linear
      // RGB goes to XYZ, then to sRGB linear RGB.
      for (int k = 0; k < 3; ++k) sum += toSrgb[r][k] * source[k][c];
      // No real gamut comes near this; a damaged profile's colorants may, and would overflow.
      if (!std::isfinite(sum) || std::fabs(sum) > kLargestCoefficient) return nullptr;
      combined[r][c] = sum;
    }

  auto shaper = std::make_unique<TMatrixShaper>();
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int channel = 0; channel < 3; ++channel) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(Source, curves[channel]));
    if (curve == nullptr) return nullptr;
    // Input and lanes are blue first, the matrix red first.
    auto& contributions = shaper->FContribution[2 - channel];
    for (int level = 0; level < 256; ++level) {
      // Linear light as LittleCMS's 8-bit path keeps it: within black and white.
      const double linear = cmsEvalToneCurveFloat(curve, static_cast<cmsFloat32Number>(level / 255.0));
      if (!std::isfinite(linear)) return nullptr;
      for (int output = 0; output < 3; ++output)
        contributions[level][2 - output] = static_cast<int32_t>(
            std::lround(std::clamp(linear, 0.0, 1.0) * combined[output][channel] * kSteps * (1 << kFractionBits)));
    }
  }
  // The reversed curve maps linear light back to sRGB levels. Only the red curve is read, and
  // FEncode serves all three outputs.
  cmsToneCurve* decode = cmsReverseToneCurve(encodeCurve);
  if (decode == nullptr) return nullptr;
  for (int step = 0; step <= kSteps; ++step) {
    const double value = cmsEvalToneCurveFloat(decode, static_cast<cmsFloat32Number>(step / double{kSteps}));
    shaper->FEncode[step] = static_cast<uint8_t>(std::clamp(std::lround(value * 255), 0L, 255L));
  }
  cmsFreeToneCurve(decode);
  return shaper;
}

void TMatrixShaper::Apply(uint8_t* Pixels, size_t Count, size_t PixelBytes) const {
  // Adding half makes the shift round to nearest.
  constexpr TLanes half = {1 << (kFractionBits - 1), 1 << (kFractionBits - 1), 1 << (kFractionBits - 1), 0};
  constexpr TLanes black = {0, 0, 0, 0};
  constexpr TLanes white = {kSteps, kSteps, kSteps, kSteps};
  for (uint8_t* p = Pixels; Count > 0; --Count, p += PixelBytes) {
    TLanes step = (FContribution[0][p[0]] + FContribution[1][p[1]] + FContribution[2][p[2]] + half) >> kFractionBits;
    // Clamping keeps each step within FEncode's 0 to kSteps. When combined is about the identity,
    // white (255, 255, 255) sums to kSteps in each lane and is looked up at FEncode[kSteps].
    step = step < black ? black : step;
    step = step > white ? white : step;
    p[0] = FEncode[static_cast<size_t>(step[0])];
    p[1] = FEncode[static_cast<size_t>(step[1])];
    p[2] = FEncode[static_cast<size_t>(step[2])];
  }
}

}  // namespace tvplugin
