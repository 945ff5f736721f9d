// Where a window of the settings file goes on the screens.

#include "viewer/WindowPlacement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Two 1920 x 1080 screens side by side, the left one with a 30-pixel panel at its foot, and a third
// above the left one.
const std::vector<QRect> kScreens = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1920, 1080), QRect(0, -1080, 1920, 1080)};

// A window that sticks out is moved to 50 pixels in from the edge of the screen it covers most, or
// of the nearest screen. At 3000 it lands at 1920+50=1970, at -2000 it lands at -1080+50=-1030,
// and one that crosses the panel at 1050 lands at 50. A window as wide as its screen goes to 0,
// one larger than every screen becomes the right screen, and no size becomes 1x1.
TEST(WindowPlacementTest, AWindowComesBackOnAScreenNoLargerThanIt) {
  const struct {
    const char* What;
    QPoint At;
    QSize Size;
    QRect Placed;
  } cases[] = {
      {"on a screen: stays", {100, 80}, {640, 400}, {100, 80, 640, 400}},
      {"across two screens: onto the one it covers most", {1500, 80}, {800, 400}, {50, 80, 800, 400}},
      {"on the screen above", {100, -700}, {640, 400}, {100, -700, 640, 400}},
      {"out on the right: 50 in from the left", {3000, 100}, {1000, 400}, {1970, 100, 1000, 400}},
      {"out at the top", {100, -2000}, {640, 400}, {100, -1030, 640, 400}},
      {"out at the left, partly", {-30, 100}, {640, 400}, {50, 100, 640, 400}},
      {"under the panel", {100, 700}, {640, 400}, {100, 50, 640, 400}},
      {"far away: the nearest screen", {100000, 100}, {800, 500}, {1970, 100, 800, 500}},
      {"larger than every screen", {100, -99999}, {999999, 999999}, {1920, 0, 1920, 1080}},
      {"as wide as its screen", {30, 100}, {1920, 400}, {0, 100, 1920, 400}},
      {"no size", {100, 80}, {0, -5}, {100, 80, 1, 1}},
      {"at the end of the numbers", {INT_MAX, INT_MAX}, {INT_MAX, INT_MAX}, {1920, 0, 1920, 1080}},
      {"at the start of the numbers", {INT_MIN, INT_MIN}, {640, 400}, {50, -1030, 640, 400}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(PlacedOnScreens(c.At, c.Size, kScreens), c.Placed);
  }
}

TEST(WindowPlacementTest, WithoutScreensTheWindowStaysAsItIs) {
  // With no screens the rectangle comes back unchanged, however far off or large.
  EXPECT_EQ(PlacedOnScreens({-99999, 5}, {999999, 400}, {}), QRect(-99999, 5, 999999, 400));
}

}  // namespace
