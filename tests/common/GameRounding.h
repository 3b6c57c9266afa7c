// Numeric tests run under the game thread's rounding mode (toward zero), the
// mode the single-precision results are pinned for.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>

namespace testutil {

class GameRoundingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
    }
    void TearDown() override { std::fesetround(saved_); }

private:
    int saved_ = FE_TONEAREST;
};

}  // namespace testutil
