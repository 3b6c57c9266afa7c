// Leaving by a map exit on the sample disc's road: the scenario's entry 1 sets
// map exit 0 to a label (the sample's leads on to map 10; here it is pointed
// at the way out, label 10, which the zone east of the entry runs too); a field that reports the exit (1, latched as
// the real field latches it) makes the field game process run that label,
// whose leave-field ends the field game process with 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FieldPlayFixture.h"
#include "flow/CMEventScript.h"
#include "flow/CMEventTask.h"

namespace {

using fieldplaytest::FieldPlayWorld;

std::string SampleScenario() {
  const char* source = std::getenv("VOSK_TEST_SOURCE");
  std::ifstream in(std::string(source ? source : ".") + "/../../data/sample/dvdtest/event.sc1", std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  const std::string exit = "\n97 0 11 0\n";
  if (const size_t at = text.find(exit); at != std::string::npos) text.replace(at, exit.size(), "\n97 0 10 0\n");
  return text;
}

class FieldExit : public FieldPlayWorld {
 protected:
  void SetUp() override {
    FieldPlayWorld::SetUp();
    const std::string text = SampleScenario();
    ASSERT_FALSE(text.empty()) << "the sample disc's event.sc1";
    CMEventMng::Destroy();
    events = nullptr;
    CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
    messages = 0;
    game = new COFieldGameProcImp();
    GetEventMng()->StartScenario(0);
  }
  void TearDown() override {
    delete game;
    FieldPlayWorld::TearDown();
  }
  // One step; a message the script shows is read at once (the confirm).
  uint32_t StepReading() {
    CMEventScript* script = GetEventMng()->GetScript();
    if (dynamic_cast<CMEventMessageTask*>(script->GetWaitTask())) {
      ++messages;
      script->SetWaitTask(nullptr);
    }
    return Step(game);
  }
  COFieldPlayStandIn* Field() { return FieldPlayStandIns().field; }

  COFieldGameProcImp* game = nullptr;
  int messages = 0;
};

TEST_F(FieldExit, MapExitZeroRunsTheWayOutAndLeavesTheField) {
  // Where the field's exit index points: exit 0, or an index outside the
  // filled entries (the field's unset -1, a later one), which takes entry 0.
  for (int32_t exitIndex : {0, -1, 5}) {
    SCOPED_TRACE(exitIndex);
    TearDown();
    SetUp();
    for (int i = 0; i < 200 && game->GetState() != COFieldGameProcImp::kFreePlay; ++i) StepReading();
    ASSERT_EQ(game->GetState(), COFieldGameProcImp::kFreePlay);
    EXPECT_EQ(messages, 1) << "the greeting";
    ASSERT_EQ(game->GetEntry(0).label, 10);
    EXPECT_EQ(GetEventMng()->GetScript()->leaveField, 0);
    // Free play without an exit stays.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(StepReading(), 0u);
    EXPECT_EQ(game->GetState(), COFieldGameProcImp::kFreePlay);

    Field()->exitIndex = exitIndex;
    Field()->codes.assign(100, 1);
    uint32_t code = 0;
    int steps = 0;
    for (; steps < 100 && code == 0; ++steps) code = StepReading();
    EXPECT_EQ(code, 1u) << "after " << steps << " steps";
    EXPECT_EQ(game->GetState(), COFieldGameProcImp::kEvent);
    EXPECT_EQ(GetEventMng()->GetScript()->leaveField, 1);
    EXPECT_EQ(messages, 2) << "the way out's word";
  }
}

}  // namespace
