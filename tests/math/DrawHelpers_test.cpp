// The key sort and HSV colours.
#include "math/DrawHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the descending key sort through a wrapper that tags each key with its index and returns
// only the reordered keys, then checks the HSV conversion at its edges: hue 360 against 0, zero
// saturation and a sector boundary.
std::vector<float> Sorted(std::vector<float> keys) {
  std::vector<KeyPair> pairs;
  for (size_t i = 0; i < keys.size(); i++) pairs.push_back({uint32_t(i), keys[i]});
  SortByKeyDescending(pairs.data(), int32_t(pairs.size()));
  std::vector<float> out;
  for (const KeyPair& p : pairs) out.push_back(p.key);
  return out;
}

TEST(DrawHelpers, HelpersAnswerTheirEdgeCases) {
  EXPECT_EQ(Sorted({1, 3, 2}), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(Sorted({}), std::vector<float>{});
  EXPECT_EQ(Sorted({5}), std::vector<float>{5});

  // Sorted drops the item numbers, so ties need their own pairs: with both keys 1.0, item 7 must
  // stay ahead of 8.
  KeyPair equal[2] = {{7, 1.0f}, {8, 1.0f}};
  SortByKeyDescending(equal, 2);
  EXPECT_EQ(equal[0].item, 7u);
  EXPECT_EQ(equal[1].item, 8u);

  float a[3], b[3];
  HsvToRgb(a, 360.0f, 0.5f, 0.8f);
  HsvToRgb(b, 0.0f, 0.5f, 0.8f);
  for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(a[i], b[i]);
  HsvToRgb(a, 120.0f, 0.0f, 0.25f);
  EXPECT_EQ(a[0], 0.25f);
  EXPECT_EQ(a[2], 0.25f);
  HsvToRgb(a, 240.0f, 1.0f, 1.0f);  // sector 4, f 0: (t, p, value)
  EXPECT_FLOAT_EQ(a[0], 0.0f);
  EXPECT_FLOAT_EQ(a[2], 1.0f);
}

}  // namespace
