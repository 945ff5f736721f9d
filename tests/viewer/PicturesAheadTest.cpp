// What is decoded ahead around the shown entry, and what of it is held within the count and the
// memory budget.

#include "viewer/PicturesAhead.h"

#include <gtest/gtest.h>

TEST(EntriesAheadTest, AheadInTheDirectionOfTravelThenBehindWrappingOnlyWhereStepsWrap) {
  const struct {
    int32_t Shown;
    int Direction;
    int32_t Count;
    bool Wraps;
    std::vector<int32_t> Expected;
  } cases[] = {
      {3, +1, 10, true, {4, 5, 2}},
      {3, -1, 10, true, {2, 1, 4}},
      {9, +1, 10, true, {0, 1, 8}},    // round the end
      {0, -1, 10, true, {9, 8, 1}},    // round the start
      {9, +1, 10, false, {8}},         // an archive stops at its end
      {0, -1, 10, false, {1}},
      {8, +1, 10, false, {9, 7}},
      {0, +1, 3, true, {1, 2}},        // behind is ahead already
      {0, +1, 2, true, {1}},
      {0, +1, 1, true, {}},
      {0, +1, 0, true, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntriesAhead(c.Shown, c.Direction, c.Count, c.Wraps, TAheadRange{.Ahead = 2, .Behind = 1}), c.Expected)
        << "shown " << c.Shown << " of " << c.Count << " moving " << c.Direction << (c.Wraps ? " wrapping" : "");
}

TEST(PicturesAheadTest, HoldWithinTheCountAndTheBudgetAndLetGoOfWhatIsNoLongerAround) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  TPicturesAhead<int> held(3, 512 * MiB);
  EXPECT_TRUE(held.Put("a", 1, 100 * MiB));
  EXPECT_TRUE(held.Put("b", 2, 300 * MiB));
  EXPECT_FALSE(held.Put("c", 3, 200 * MiB)) << "beyond the budget";
  EXPECT_TRUE(held.Put("c", 3, 100 * MiB));
  EXPECT_FALSE(held.Put("d", 4, 1)) << "beyond the count";
  EXPECT_EQ(held.Find("b"), 2);
  EXPECT_FALSE(held.Find("d"));

  EXPECT_TRUE(held.Put("b", 5, 10 * MiB)) << "a key held again replaces its picture and its share";
  EXPECT_EQ(held.Find("b"), 5);
  EXPECT_EQ(held.Bytes(), 210 * MiB);

  held.KeepOnly({"c", "x"});
  EXPECT_EQ(held.Count(), 1u);
  EXPECT_EQ(held.Bytes(), 100 * MiB);
  EXPECT_TRUE(held.Holds("c"));

  // A 100-megapixel scan of 400 MB fits alone; one larger than the budget is never held, even alone.
  held.Clear();
  EXPECT_EQ(held.Bytes(), 0u);
  EXPECT_FALSE(held.Put("huge", 6, 513 * MiB));
  EXPECT_EQ(held.Count(), 0u);
  EXPECT_TRUE(held.Put("scan", 7, 400 * MiB));
}
