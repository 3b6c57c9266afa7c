// The on-screen save choices: each question opens on one step and takes the
// pad from the next; the cursor's start, moves, confirm and cancel give the
// answers the save service expects; the lines show the saves' texts and times.
#include "flow/CMSaveChooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMPadMng.h"

namespace {

using savedata::Responder;

class SaveChooser : public ::testing::Test {
 protected:
  void SetUp() override { CreatePadMng(); }
  void TearDown() override {
    Press(0);
    DestroyPadMng();
  }
  static void Press(uint16_t pressed, uint16_t repeat = 0) {
    GetPadState(0)->buttons.pressed = pressed;
    GetPadState(0)->buttons.repeat = repeat;
  }
  // Asks once with nothing pressed (the opening step), then once per press.
  template <typename Ask>
  int Answer(Ask ask, const std::vector<std::pair<uint16_t, uint16_t>>& presses) {
    Press(0);
    int a = ask();
    EXPECT_EQ(a, Responder::kPending) << "the opening step answers nothing";
    for (const auto& p : presses) {
      Press(p.first, p.second);
      a = ask();
    }
    return a;
  }

  static std::vector<savedata::SlotSummary> Saves() {
    std::vector<savedata::SlotSummary> saves(3);
    saves[0].saveName = "1";
    saves[0].texts.title = "Road";
    saves[0].texts.detail = "Map 0";
    saves[0].modifiedSec = 1766140920;  // 2025-12-19 10:42 UTC
    saves[1].saveName = "2";
    saves[2].saveName = "3";
    saves[2].texts.title =
        "K\xc3\xa4"
        "fer";
    saves[2].modifiedSec = 1;
    return saves;
  }

  CMSaveChooser chooser;
};

TEST_F(SaveChooser, QuestionsAnswerAsTheServiceExpects) {
  const auto saves = Saves();
  constexpr uint16_t C = kPadConfirm, X = kPadCancel;
  const struct {
    const char* name;
    int kind;  // 0 pick, 1 confirm, 2 one button, 3 yes/no buttons
    std::vector<std::pair<uint16_t, uint16_t>> presses;
    int answer;
  } cases[] = {
      {"pick the first", 0, {{C, 0}}, 0},
      {"pick after two downs", 0, {{0, kPadDown}, {0, kPadDown}, {C, 0}}, 2},
      {"up from the top wraps", 0, {{0, kPadUp}, {C, 0}}, 2},
      {"pick cancelled", 0, {{0, kPadDown}, {X, 0}}, Responder::kCancel},
      {"nothing pressed waits", 0, {{0, 0}}, Responder::kPending},
      {"confirm starts on no", 1, {{C, 0}}, 0},
      {"confirm yes", 1, {{0, kPadLeft}, {C, 0}}, 1},
      {"confirm backs out", 1, {{X, 0}}, Responder::kBack},
      {"one button", 2, {{C, 0}}, 1},
      {"one button backs out", 2, {{X, 0}}, 3},
      {"yes/no starts on no", 3, {{C, 0}}, 2},
      {"yes/no yes", 3, {{0, kPadUp}, {C, 0}}, 1},
  };
  for (const auto& c : cases) {
    auto ask = [&] {
      switch (c.kind) {
        case 0:
          return chooser.Pick(savedata::kListLoad, saves);
        case 1:
          return chooser.Confirm(savedata::kListSave, "3");
        case 2:
          return chooser.Button(1, "The save is broken.");
        default:
          return chooser.Button(0x110, "Delete a save?");
      }
    };
    EXPECT_EQ(Answer(ask, c.presses), c.answer) << c.name;
    EXPECT_EQ(chooser.IsOpen(), c.answer == Responder::kPending) << c.name;
    // Whatever was left open closes before the next case.
    if (chooser.IsOpen()) {
      Press(X);
      ask();
    }
  }
}

// The press that started the save is still down on the step its first
// question opens: it must not answer that question.
TEST_F(SaveChooser, ThePressThatOpensAQuestionDoesNotAnswerIt) {
  Press(kPadConfirm);
  EXPECT_EQ(chooser.Confirm(savedata::kDelete, "2"), Responder::kPending);
  EXPECT_EQ(chooser.Confirm(savedata::kDelete, "2"), 0);
  // A new question after an answer opens afresh.
  EXPECT_EQ(chooser.Pick(savedata::kDelete, Saves()), Responder::kPending);
  EXPECT_EQ(chooser.Pick(savedata::kDelete, Saves()), 0);
}

TEST_F(SaveChooser, TheListShowsTheSavesTextsAndTimes) {
  Press(0);
  chooser.Pick(savedata::kListSave, Saves());
  Press(0, kPadDown);
  chooser.Pick(savedata::kListSave, Saves());
  const std::vector<std::string>& lines = chooser.GetLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Save to which slot?");
  EXPECT_EQ(lines[3], "  1         Road  2025-12-19 10:42\n            Map 0");
  EXPECT_EQ(lines[4], "> 2         (empty)");
  // Outside the font's ASCII a character shows as one '?'.
  EXPECT_EQ(lines[5], "  3         K?fer  1970-01-01 00:00");
}

TEST_F(SaveChooser, AtMostFiveSavesAreOfferedAndABoundCursorStaysOnThem) {
  std::vector<savedata::SlotSummary> saves(7);
  for (size_t i = 0; i < saves.size(); ++i) saves[i].saveName = std::to_string(i);
  Press(0);
  chooser.Pick(savedata::kListLoad, saves);
  EXPECT_EQ(chooser.GetLines().size(), 3u + CMSaveChooser::kShownSaves);
  Press(0, kPadUp);
  chooser.Pick(savedata::kListLoad, saves);
  Press(kPadConfirm);
  EXPECT_EQ(chooser.Pick(savedata::kListLoad, saves), CMSaveChooser::kShownSaves - 1);
}

}  // namespace
