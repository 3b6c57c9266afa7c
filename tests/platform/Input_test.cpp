// The controller service: the event road, the open/closed state, the hook and
// the scripted source that headless runs use.
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using input::ControllerSample;
using input::EventKind;
using input::InputEvent;

// Feeds the controller service by posted events or by a script and compares the state that
// ReadController reports. Both ways pass the hook, which may drop an event before it reaches the
// state. The service is global, so each test starts from a reset, open controller and leaves it
// reset and closed.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::ResetController();
    input::OpenController();
  }
  void TearDown() override {
    input::ResetController();
    input::CloseController();
  }
  // With a script set, each call also uses up one of its samples, so an extra call shifts the ones
  // after it.
  static ControllerSample Read() {
    ControllerSample s;
    EXPECT_EQ(input::ReadController(&s, 8), 1);
    return s;
  }
};

TEST_F(InputTest, ClosedControllerReadsNothing) {
  input::CloseController();
  ControllerSample s{input::kButtonStart, 1, 2};
  EXPECT_EQ(input::ReadController(&s, 8), 0);
  EXPECT_EQ(input::ReadController(nullptr, 8), 0);
  input::OpenController();
  EXPECT_EQ(Read(), ControllerSample{});  // nothing held, stick centred
}

TEST_F(InputTest, EventsBuildTheState) {
  // Down sets bits and up clears them: Cross and L go down, L comes up, and Cross is left.
  input::PostEvent({1, EventKind::kButtonDown, input::kButtonCross | input::kButtonL});
  input::PostEvent({2, EventKind::kButtonUp, input::kButtonL});
  input::PostEvent({3, EventKind::kStickX, 0});
  input::PostEvent({4, EventKind::kStickY, 255});
  input::PostEvent({5, EventKind::kButtonDown, 0x80000000u});  // outside our layout
  EXPECT_EQ(Read(), (ControllerSample{input::kButtonCross, 0, 255}));
}

struct Seen {
  std::vector<InputEvent> events;
  bool pass = true;
};

// Records before it answers, so dropped events are seen too. Returning false drops the event.
bool Watch(const InputEvent& e, void* user) {
  auto* seen = static_cast<Seen*>(user);
  seen->events.push_back(e);
  return seen->pass;
}

TEST_F(InputTest, HookSeesEveryEventAndMayDropIt) {
  Seen seen;
  seen.pass = false;
  input::SetEventHook(Watch, &seen);
  input::PostEvent({7, EventKind::kButtonDown, input::kButtonStart});
  ASSERT_EQ(seen.events.size(), 1u);
  EXPECT_EQ(seen.events[0].timeUs, 7u);
  EXPECT_EQ(Read().buttons, 0u);

  seen.pass = true;
  input::PostEvent({8, EventKind::kButtonDown, input::kButtonStart});
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonStart});
}

TEST_F(InputTest, ScriptPlaysOneSamplePerReadAsEventsThenHolds) {
  const std::vector<ControllerSample> script = {
      {input::kButtonRight, 128, 128},
      {input::kButtonRight | input::kButtonCross, 50, 128},
      {0, 128, 200},
  };
  // `pass` stays true here, so the script's events reach the state.
  Seen seen;
  input::SetEventHook(Watch, &seen);
  input::SetScript(script.data(), script.size());
  for (const ControllerSample& want : script) {
    EXPECT_FALSE(input::ScriptFinished());
    EXPECT_EQ(Read(), want);
  }
  EXPECT_TRUE(input::ScriptFinished());
  EXPECT_EQ(Read(), script.back());

  // Only changes travel: right down; cross down and x; both up, x and y.
  ASSERT_EQ(seen.events.size(), 6u);
  // The three samples give 1 + 2 + 3 events. Buttons that change together share one event, so
  // index 3 releases both at once.
  EXPECT_EQ(seen.events[0].kind, EventKind::kButtonDown);
  EXPECT_EQ(seen.events[2].kind, EventKind::kStickX);
  EXPECT_EQ(seen.events[3].kind, EventKind::kButtonUp);
  EXPECT_EQ(seen.events[3].value, uint32_t{input::kButtonRight | input::kButtonCross});
  // Equal times are allowed, as one sample can give several events.
  for (size_t i = 1; i < seen.events.size(); ++i) EXPECT_GE(seen.events[i].timeUs, seen.events[i - 1].timeUs);
}

}  // namespace
