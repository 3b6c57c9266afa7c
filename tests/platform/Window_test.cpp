// Where the frame goes in a window: whole-number scales, centred, black bars.
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace {

TEST(Window, FrameFitsAtTheLargestWholeScaleCentred) {
  struct Case {
    int w, h;
    hostwindow::Rect want;
  };
  const Case cases[] = {
      {480, 272, {0, 0, 480, 272}},      {960, 544, {0, 0, 960, 544}},    {1000, 544, {20, 0, 960, 544}},
      {1920, 1080, {240, 132, 1440, 816}}, {959, 1000, {239, 364, 480, 272}}, {300, 200, {-90, -36, 480, 272}},
  };
  for (const Case& c : cases) EXPECT_EQ(hostwindow::FitFrame(c.w, c.h), c.want) << c.w << "x" << c.h;
}

}  // namespace
