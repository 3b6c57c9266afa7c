// Keyboard and gamepad translation: SDL events in, controller state out,
// with the default key map and a changed one.
#include "platform/linux/SdlInput.h"

#include "platform/Input.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using input::ControllerSample;

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::ResetController();
    input::OpenController();
    input::sdl::SetDefaultKeyMap();
    input::sdl::Activate();
  }
  void TearDown() override {
    input::sdl::Deactivate();
    input::ResetController();
    input::CloseController();
  }
  static void Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    input::sdl::HandleEvent(e);
  }
  static void PadButton(int button, bool down, SDL_JoystickID which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    input::sdl::HandleEvent(e);
  }
  static void Axis(int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    input::sdl::HandleEvent(e);
  }
  static ControllerSample Read() {
    ControllerSample s;
    EXPECT_EQ(input::ReadController(&s, 1), 1);
    return s;
  }
};

TEST_F(SdlInputTest, InactiveSourceIgnoresEvents) {
  input::sdl::Deactivate();
  Key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(Read().buttons, 0u);
}

TEST_F(SdlInputTest, DefaultKeysGiveTheirButtons) {
  struct Case {
    SDL_Scancode key;
    uint32_t buttons;
  };
  const Case cases[] = {
      {SDL_SCANCODE_UP, input::kButtonUp},         {SDL_SCANCODE_W, input::kButtonUp},
      {SDL_SCANCODE_A, input::kButtonLeft},        {SDL_SCANCODE_RIGHT, input::kButtonRight},
      {SDL_SCANCODE_X, input::kButtonCross},       {SDL_SCANCODE_C, input::kButtonCircle},
      {SDL_SCANCODE_Q, input::kButtonL},           {SDL_SCANCODE_E, input::kButtonR},
      {SDL_SCANCODE_RETURN, input::kButtonStart},  {SDL_SCANCODE_BACKSPACE, input::kButtonSelect},
      {SDL_SCANCODE_F12, 0},
  };
  for (const Case& c : cases) {
    Key(c.key, true);
    EXPECT_EQ(Read().buttons, c.buttons) << SDL_GetScancodeName(c.key);
    Key(c.key, false);
    EXPECT_EQ(Read().buttons, 0u) << SDL_GetScancodeName(c.key);
  }
}

TEST_F(SdlInputTest, ReleasingOneSourceKeepsAButtonAnotherHolds) {
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_W, true);
  Key(SDL_SCANCODE_W, true, /*repeat=*/true);
  Key(SDL_SCANCODE_W, false);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonUp});
  PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  Key(SDL_SCANCODE_UP, false);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonUp});
  PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_EQ(Read().buttons, 0u);
}

TEST_F(SdlInputTest, GamepadButtonsAxesAndTriggers) {
  PadButton(SDL_CONTROLLER_BUTTON_A, true);
  PadButton(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonCross | input::kButtonStart});

  Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  ControllerSample s = Read();
  EXPECT_EQ(s.stickX, 0);
  EXPECT_EQ(s.stickY, 255);
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_EQ(Read().stickX, 128);

  Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  EXPECT_TRUE(Read().buttons & input::kButtonL);
  Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 100);
  EXPECT_FALSE(Read().buttons & input::kButtonL);
}

TEST_F(SdlInputTest, KeysPushTheStickAndOppositeKeysCancel) {
  Key(SDL_SCANCODE_F, true);
  EXPECT_EQ(Read().stickX, 0);
  Key(SDL_SCANCODE_H, true);
  EXPECT_EQ(Read().stickX, 128);
  Key(SDL_SCANCODE_F, false);
  Key(SDL_SCANCODE_T, true);
  ControllerSample s = Read();
  EXPECT_EQ(s.stickX, 255);
  EXPECT_EQ(s.stickY, 0);
  EXPECT_EQ(s.buttons, 0u);
}

TEST_F(SdlInputTest, FocusLossReleasesEverything) {
  Key(SDL_SCANCODE_X, true);
  Key(SDL_SCANCODE_G, true);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input::sdl::HandleEvent(e);
  EXPECT_EQ(Read(), ControllerSample{});
}

TEST_F(SdlInputTest, KeyMapTextRebindsActions) {
  std::string error;
  ASSERT_TRUE(input::sdl::ParseKeyMap("# my keys\ncross = Return, N\nstart = P  # pause\nup =\n", &error)) << error;
  Key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonCross});
  Key(SDL_SCANCODE_RETURN, false);
  Key(SDL_SCANCODE_X, true);  // cross's old key is gone
  Key(SDL_SCANCODE_UP, true);  // up is unbound
  EXPECT_EQ(Read().buttons, 0u);
  Key(SDL_SCANCODE_P, true);
  Key(SDL_SCANCODE_S, true);  // untouched actions keep their keys
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonStart | input::kButtonDown});
}

TEST_F(SdlInputTest, BadKeyMapSaysWhereAndChangesNothing) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"cross = X\njump = J\n", "key map line 2: unknown action \"jump\""},
      {"start = NoSuchKey\n", "key map line 1: unknown key \"NoSuchKey\""},
      {"\n\nstart Return\n", "key map line 3: expected \"action = keys\""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(input::sdl::ParseKeyMap(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
  Key(SDL_SCANCODE_X, true);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonCross});

  std::string error;
  EXPECT_FALSE(input::sdl::LoadKeyMap("/nonexistent/keys.txt", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
