#include "viewer/Slideshow.h"

#include <stdexcept>

// Keeps the slideshow's running switch and its index into timeKankaku and timeMei.
void TSlideshow::FirstShow() {
  FSlideOn = false;
  FTimeBan = 2;
}

bool TSlideshow::slideOnOff() { return FSlideOn = !FSlideOn; }

void TSlideshow::SelectInterval(int32_t TimeBan) {
  // An index outside the table throws and leaves the chosen interval as it was.
  if (TimeBan < 0 || TimeBan >= static_cast<int32_t>(timeKankaku.size()))
    throw std::out_of_range("no slideshow interval " + std::to_string(TimeBan));
  FTimeBan = TimeBan;
}

std::string TSlideshow::IntervalHint() const {
  return "スライド時間間隔=" + std::string(timeMei[static_cast<size_t>(FTimeBan)]);
}
