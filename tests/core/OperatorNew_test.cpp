// Every program that links core allocates through the game heap, in every
// build: file images and display lists reached through `new` must be guest
// memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/GuestMemory.h"

namespace {

TEST(OperatorNew, ReturnsGuestMemory) {
  auto one = std::make_unique<int>(7);
  std::vector<char> many(100000);
  EXPECT_TRUE(guest::Contains(one.get()));
  EXPECT_TRUE(guest::Contains(many.data(), many.size()));
}

}  // namespace
