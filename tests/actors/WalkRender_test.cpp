// placeholder replaced below
#include <gtest/gtest.h>
TEST(WalkRender, Placeholder) {}
