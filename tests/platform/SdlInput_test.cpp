// Keyboard and gamepad translation: SDL events in, controller state out,
// with the default key map and a changed one.
#include "platform/linux/SdlInput.h"

#include "platform/Input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using input::ControllerSample;

// Feeds hand-built SDL events to the input source and checks the controller sample that comes out.
// SetUp opens the controller, installs the default key map and activates the source; a test then
// sends events through Key, PadButton and Axis and fetches the result with Read. Held keys, axis
// positions and the key map live behind the input functions, not in the fixture, so they carry
// over from call to call within a test. The last test takes its expectations from the README, so a
// change to the default keys has to be made there too.
class SdlInputTest : public ::testing::Test {
 protected:
  // Installing the default map each time undoes the rebinding done by the tests that parse a key
  // map of their own. Without it, results would depend on test order.
  void SetUp() override {
    input::ResetController();
    input::OpenController();
    input::sdl::SetDefaultKeyMap();
    input::sdl::Activate();
  }
  // GoogleTest also runs this after a failed ASSERT has left the test body early, so no test needs
  // to release its keys at the end.
  void TearDown() override {
    input::sdl::Deactivate();
    input::ResetController();
    input::CloseController();
  }
  // Sets only the type, scancode and repeat flag. The key symbol stays zero, so these tests need a
  // translation that works from the scancode.
  static void Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    input::sdl::HandleEvent(e);
  }
  // The default `which` of 0 matches the zeroed field in Axis, so buttons and axes appear to come
  // from the same gamepad.
  static void PadButton(int button, bool down, SDL_JoystickID which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = static_cast<Uint8>(button);
    input::sdl::HandleEvent(e);
  }
  // The value is narrowed to Sint16 and has to lie in -32768..32767.
  static void Axis(int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    input::sdl::HandleEvent(e);
  }
  // A sample shows what is held now, so repeated calls without new events see the same buttons.
  // The check is an EXPECT because ASSERT macros can't be used in a function that returns a value.
  static ControllerSample Read() {
    ControllerSample s;
    EXPECT_EQ(input::ReadController(&s, 1), 1);
    return s;
  }
};

TEST_F(SdlInputTest, InactiveSourceIgnoresEvents) {
  // SetUp has already activated the source, and TearDown will deactivate it a second time.
  input::sdl::Deactivate();
  Key(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(Read().buttons, 0u);
}

TEST_F(SdlInputTest, DefaultKeysGiveTheirButtons) {
  struct Case {
    SDL_Scancode key;
    uint32_t buttons;
  };
  // Up and W share one button, and F12 stands for a key with no binding.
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
    // Reading again after the release keeps the rows independent: a button that stuck would
    // otherwise show up in the next row.
    EXPECT_EQ(Read().buttons, 0u) << SDL_GetScancodeName(c.key);
  }
}

TEST_F(SdlInputTest, ReleasingOneSourceKeepsAButtonAnotherHolds) {
  Key(SDL_SCANCODE_UP, true);
  Key(SDL_SCANCODE_W, true);
  // A repeat must not count as a new press. With a plain counter, Up, W and the repeat would make
  // 3, and the later gamepad press 4; the three releases would leave 1, and the last check would
  // still see the button.
  Key(SDL_SCANCODE_W, true, /*repeat=*/true);
  Key(SDL_SCANCODE_W, false);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonUp});
  PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  // From here the gamepad is the only holder, so keys and gamepad have to be tracked separately
  // yet feed the same button.
  Key(SDL_SCANCODE_UP, false);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonUp});
  PadButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_EQ(Read().buttons, 0u);
}

TEST_F(SdlInputTest, GamepadButtonsAxesAndTriggers) {
  PadButton(SDL_CONTROLLER_BUTTON_A, true);
  PadButton(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(Read().buttons, uint32_t{input::kButtonCross | input::kButtonStart});

  // The signed axis range maps to a byte: -32768 gives 0, 0 gives 128 and 32767 gives 255. SDL's Y
  // axis grows downwards, so 255 on stickY means fully down.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  ControllerSample s = Read();
  EXPECT_EQ(s.stickX, 0);
  EXPECT_EQ(s.stickY, 255);
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_EQ(Read().stickX, 128);

  Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  // Masked rather than compared whole, because A and Start are still held from the top of the
  // test. The trigger is an axis that acts as a button: 32767 counts as pressed and 100 as
  // released, and the threshold between them is left open.
  EXPECT_TRUE(Read().buttons & input::kButtonL);
  Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 100);
  EXPECT_FALSE(Read().buttons & input::kButtonL);
}

TEST_F(SdlInputTest, KeysPushTheStickAndOppositeKeysCancel) {
  Key(SDL_SCANCODE_F, true);
  EXPECT_EQ(Read().stickX, 0);
  Key(SDL_SCANCODE_H, true);
  EXPECT_EQ(Read().stickX, 128);
  // H was held all along, so letting go of F must swing the stick from centre to 255. This fails
  // if cancelling forgets either key.
  Key(SDL_SCANCODE_F, false);
  Key(SDL_SCANCODE_T, true);
  ControllerSample s = Read();
  EXPECT_EQ(s.stickX, 255);
  EXPECT_EQ(s.stickY, 0);
  // Stick keys move the stick only and must not press the direction buttons as well.
  EXPECT_EQ(s.buttons, 0u);
}

TEST_F(SdlInputTest, FocusLossReleasesEverything) {
  Key(SDL_SCANCODE_X, true);
  Key(SDL_SCANCODE_G, true);
  // No key-up events are sent, so the focus event alone has to clear both keys. The comparison
  // needs a default-constructed sample to be a pad at rest.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input::sdl::HandleEvent(e);
  EXPECT_EQ(Read(), ControllerSample{});
}

TEST_F(SdlInputTest, KeyMapTextRebindsActions) {
  std::string error;
  // Covers a comment line, a trailing comment, a list of keys and an empty list, which unbinds the
  // action. Return was the default key for start, but start moves to P in the same text, so Return
  // gives cross alone.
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

// The README's "Controls" table is what a player reads: every key and
// gamepad button it lists must give its row's button or stick push, every
// action must have a row, and its example key map must load.
TEST_F(SdlInputTest, ReadmeControlsMatchTheDefaults) {
  const char* source = std::getenv("VOSK_TEST_SOURCE");
  // Has to stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(source, nullptr);
  std::ifstream f(std::string(source) + "/../../README.md");
  ASSERT_TRUE(f) << "README.md";
  std::stringstream text;
  text << f.rdbuf();
  const std::string readme = text.str();
  const size_t begin = readme.find("\n## Controls\n");
  ASSERT_NE(begin, std::string::npos) << "the README has a Controls section";
  // The search starts one past the section's own newline so that it can't find its own heading.
  // The space in the pattern keeps "###" subheadings inside the section, and if no heading
  // follows, substr stops at the end of the text.
  const std::string section = readme.substr(begin, readme.find("\n## ", begin + 1) - begin);

  // What each action does: buttons, or the stick byte it moves to.
  struct Effect {
    // The defaults describe a pad at rest, which is why an empty Effect serves as the expectation
    // after a release.
    uint32_t buttons = 0;
    int stickX = input::kStickCentre, stickY = input::kStickCentre;
  };
  const std::map<std::string, Effect> actions = {
      {"up", {input::kButtonUp}},         {"down", {input::kButtonDown}},
      {"left", {input::kButtonLeft}},     {"right", {input::kButtonRight}},
      {"cross", {input::kButtonCross}},   {"circle", {input::kButtonCircle}},
      {"square", {input::kButtonSquare}}, {"triangle", {input::kButtonTriangle}},
      {"l", {input::kButtonL}},           {"r", {input::kButtonR}},
      {"select", {input::kButtonSelect}}, {"start", {input::kButtonStart}},
      {"hold", {input::kButtonHold}},     {"stick_left", {0, 0, input::kStickCentre}},
      {"stick_right", {0, 255, input::kStickCentre}}, {"stick_up", {0, input::kStickCentre, 0}},
      {"stick_down", {0, input::kStickCentre, 255}},
  };
  // Gamepad names in the table and how to press and release them.
  struct PadInput {
    // -1 marks an axis entry. Zero can't do that job, because SDL_CONTROLLER_BUTTON_A is 0.
    int button = -1;  // or an axis
    int axis = -1, value = 0;
  };
  const std::map<std::string, PadInput> pad = {
      {"A", {SDL_CONTROLLER_BUTTON_A}},
      {"B", {SDL_CONTROLLER_BUTTON_B}},
      {"X", {SDL_CONTROLLER_BUTTON_X}},
      {"Y", {SDL_CONTROLLER_BUTTON_Y}},
      {"LB", {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}},
      {"RB", {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}},
      {"Back", {SDL_CONTROLLER_BUTTON_BACK}},
      {"Start", {SDL_CONTROLLER_BUTTON_START}},
      {"D-pad up", {SDL_CONTROLLER_BUTTON_DPAD_UP}},
      {"D-pad down", {SDL_CONTROLLER_BUTTON_DPAD_DOWN}},
      {"D-pad left", {SDL_CONTROLLER_BUTTON_DPAD_LEFT}},
      {"D-pad right", {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
      {"LT", {-1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767}},
      {"RT", {-1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767}},
      {"left stick left", {-1, SDL_CONTROLLER_AXIS_LEFTX, -32768}},
      {"left stick right", {-1, SDL_CONTROLLER_AXIS_LEFTX, 32767}},
      {"left stick up", {-1, SDL_CONTROLLER_AXIS_LEFTY, -32768}},
      {"left stick down", {-1, SDL_CONTROLLER_AXIS_LEFTY, 32767}},
  };
  // Returns the text between each pair of backticks, so "`Up`, `W`" gives Up and W. Moving `a` to
  // the closing backtick makes the next search start after the pair.
  auto quoted = [](const std::string& cell) {
    std::vector<std::string> out;
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
      size_t b = cell.find('`', a + 1);
      out.push_back(cell.substr(a + 1, b - a - 1));
      a = b;
    }
    return out;
  };
  // Compares buttons and both stick axes, so an input with an extra side effect fails too. The
  // text names the row and input, as every row shares these checks.
  auto expectEffect = [](const Effect& want, const std::string& what) {
    ControllerSample s = Read();
    EXPECT_EQ(s.buttons, want.buttons) << what;
    EXPECT_EQ(s.stickX, want.stickX) << what;
    EXPECT_EQ(s.stickY, want.stickY) << what;
  };

  std::set<std::string> documented;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    // Skips prose, the header row and a separator written as |---|, which has no space after its
    // first bar.
    if (line.rfind("| ", 0) != 0 || line.rfind("| Console button", 0) == 0) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell, and getline yields nothing after the
    // closing bar, so a row gives exactly four cells: console button, action, keys, gamepad.
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 4u) << line;
    const std::vector<std::string> action = quoted(cells[1]);
    ASSERT_EQ(action.size(), 1u) << line;
    ASSERT_TRUE(actions.count(action[0])) << line;
    documented.insert(action[0]);
    const Effect& want = actions.at(action[0]);
    for (const std::string& key : quoted(cells[2])) {
      const SDL_Scancode code = SDL_GetScancodeFromName(key.c_str());
      ASSERT_NE(code, SDL_SCANCODE_UNKNOWN) << key;
      Key(code, true);
      expectEffect(want, line + ": key " + key);
      Key(code, false);
      expectEffect({}, line + ": key " + key + " let go");
    }
    std::istringstream names(cells[3]);
    for (std::string name; std::getline(names, name, ',');) {
      // Splitting on commas leaves outer spaces, so " D-pad up " is trimmed to "D-pad up" while
      // its inner space stays.
      name = name.substr(name.find_first_not_of(' '));
      name = name.substr(0, name.find_last_not_of(' ') + 1);
      if (name == "none") continue;
      ASSERT_TRUE(pad.count(name)) << line << ": gamepad " << name;
      const PadInput& in = pad.at(name);
      if (in.button >= 0) PadButton(in.button, true);
      else Axis(in.axis, in.value);
      expectEffect(want, line + ": gamepad " + name);
      // An axis value of 0 is the rest position for sticks and triggers alike.
      if (in.button >= 0) PadButton(in.button, false);
      else Axis(in.axis, 0);
    }
  }
  // Each name in the set was found in `actions` first, and a set drops duplicates, so equal sizes
  // mean that no action is missing.
  EXPECT_EQ(documented.size(), actions.size()) << "a row for every action";

  const size_t example = section.find("```\n#");
  ASSERT_NE(example, std::string::npos) << "an example key map";
  // Skips four characters, the three backticks and the newline, so the text handed to the parser
  // begins with its "#" line. This runs last because loading the example may rebind keys that the
  // table checks depend on.
  const std::string map = section.substr(example + 4, section.find("```", example + 4) - example - 4);
  std::string error;
  EXPECT_TRUE(input::sdl::ParseKeyMap(map, &error)) << error;
}

}  // namespace
