#pragma once
// The slideshow's schedule: a switch that gates a timer ticking all the time, and the interval
// chosen from the table. The interval is not kept between runs: every start begins with 3 seconds.

#include "viewer/ViewerTables.h"

#include <cstdint>
#include <string>

class TSlideshow {
public:
  bool slideOn() const { return FSlideOn; }
  int32_t timeBan() const { return FTimeBan; }

  // The first show's state: stopped, 3 seconds.
  void FirstShow();
  // Starts or stops; true when running now.
  bool slideOnOff();
  // Picks interval TimeBan of the table (0..9).
  void SelectInterval(int32_t TimeBan);
  // The chosen interval in milliseconds.
  int32_t Interval() const { return timeKankaku[static_cast<size_t>(FTimeBan)]; }
  // The interval button's hint, "スライド時間間隔=" and the interval's caption.
  std::string IntervalHint() const;

private:
  bool FSlideOn = false;
  int32_t FTimeBan = 2;
};
