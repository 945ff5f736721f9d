/*
 * Owns one LittleCMS transform from an embedded CMYK profile to 8-bit BGR. FromIcc builds it and
 * Convert runs it; a move hands the handle on, so only one object ever deletes it.
 */
#include "CmykColours.h"

#include <utility>

#include <lcms2.h>

namespace tvplugin {

TCmykColours::~TCmykColours() {
  if (FTransform != nullptr) cmsDeleteTransform(FTransform);
}

TCmykColours::TCmykColours(TCmykColours&& other) noexcept : FTransform(std::exchange(other.FTransform, nullptr)) {}

TCmykColours& TCmykColours::operator=(TCmykColours&& other) noexcept {
  if (this != &other) {
    if (FTransform != nullptr) cmsDeleteTransform(FTransform);
    FTransform = std::exchange(other.FTransform, nullptr);
  }
  return *this;
}

TCmykColours TCmykColours::FromIcc(std::span<const uint8_t> Profile, bool Inverted) {
  TCmykColours colours;
  // The library takes a 32-bit size, so an empty or larger profile gives an empty object.
  if (Profile.empty() || Profile.size() > UINT32_MAX) return colours;
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(Profile.data(), static_cast<cmsUInt32Number>(Profile.size()));
  if (cmyk == nullptr) return colours;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  if (srgb != nullptr && cmsGetColorSpace(cmyk) == cmsSigCmykData)
    colours.FTransform = cmsCreateTransform(cmyk, Inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  // Both profiles are closed whether or not a transform was made.
  if (srgb != nullptr) cmsCloseProfile(srgb);
  cmsCloseProfile(cmyk);
  return colours;
}

void TCmykColours::Convert(const uint8_t* Cmyk, uint8_t* Bgr, size_t Count) const {
  // FTransform must not be null here, so callers test operator bool first.
  if (Count > 0) cmsDoTransform(FTransform, Cmyk, Bgr, static_cast<cmsUInt32Number>(Count));
}

}  // namespace tvplugin
