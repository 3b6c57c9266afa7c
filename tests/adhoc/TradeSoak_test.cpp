// A thousand techniques traded in a row under loss and random cuts, on the
// fake air and over the loopback layer. A reader of its own replays each
// console's line of every exchange over the blocks before and must find the
// blocks after, and the totals hold except where a console was uncertain.
#include <gtest/gtest.h>


#include "adhoc/TradeSoak.h"
#include "rules/CMVersusRecords.h"
#include "tests/common/PortBlock.h"

namespace {

::testing::AssertionResult Replays(const TradeSoakResult& r) {
  auto blocks = r.before;
  for (const TradeSoakLine& l : r.lines) {
    if (!l.kept) continue;
    auto& b = blocks[l.console == 'A' ? 0 : 1];
    for (int32_t id : l.offers) --b[kSoakTechniqueAt + static_cast<size_t>(id)];
    for (int32_t id : l.peer) ++b[kSoakTechniqueAt + static_cast<size_t>(id)];
  }
  if (blocks != r.after) return ::testing::AssertionFailure() << "the lines do not give the blocks after";
  // Where both kept or both did not, the exchange moved nothing out of sight.
  for (size_t i = 0; i + 1 < r.lines.size(); i += 2) {
    const TradeSoakLine &a = r.lines[i], &b = r.lines[i + 1];
    if (a.kept != b.kept && a.outcome != "uncertain" && b.outcome != "uncertain")
      return ::testing::AssertionFailure() << "exchange " << a.exchange << " is one-sided and reported "
                                           << a.outcome << "/" << b.outcome;
  }
  return ::testing::AssertionSuccess();
}

class TradeSoak : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { CreateVersusProfile(); }
  void TearDown() override { FreeVersusProfile(); }
};

TEST_P(TradeSoak, AThousandTechniquesUnderLossAndCuts) {
  TradeSoakConfig config;
  config.items = 1000;
  std::string error;
  ASSERT_TRUE(hostadhoc::ParseFaults("loss=0.1,cuts=random:20:2,seed=5", &config.faults, &error)) << error;
  config.seed = 11;
  config.loopback = GetParam();
  config.basePort = testutil::ReservePortBlock();
  config.frameLimit = 3000000;
  const TradeSoakResult r = RunTradeSoak(config);
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_GE(r.moved, 1000) << r.exchanges << " exchanges";
  EXPECT_EQ(r.silentImbalances, 0);
  EXPECT_EQ(r.saveMismatches, 0);
  EXPECT_TRUE(Replays(r));
  EXPECT_LT(r.uncertain, r.exchanges / 4) << "most exchanges end clean";
}

INSTANTIATE_TEST_SUITE_P(AirAndLoopback, TradeSoak, ::testing::Bool());

}  // namespace
