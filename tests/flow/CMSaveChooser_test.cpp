// The on-screen save choices: each question opens on one step and takes the
// pad from the next; the cursor's start, moves, confirm and cancel give the
// answers the save service expects; the lines show the saves' texts and times.
#include "flow/CMSaveChooser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "tests/ui/UiFixture.h"
#include "ui/CMWindowText.h"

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
  // The texts stay as written; only the debug font shows '?' for what is
  // not ASCII.
  EXPECT_EQ(lines[5], "  3         K\xc3\xa4"
                      "fer  1970-01-01 00:00");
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

// A name typed in kana on the name keyboard, as the save's title: with a
// screen's window manager behind the list the row draws it in the picture
// font, each glyph's pixels where the row lays it out; without one the debug
// font stands in and no picture-font row is made.
TEST_F(SaveChooser, TheListDrawsKanaNamesInThePictureFont) {
  uitest::World& world = uitest::TheWorld();
  writers::FontImage f;
  f.cellWidth = f.cellHeight = 16;
  for (uint16_t c = 32; c < 127; ++c) f.glyphs.push_back(uitest::MakeGlyph(c, c == 32 ? 8 : 10, 16));
  const std::u16string name = u"\u3086\u3046\u3057\u3083";  // the hero's name in hiragana
  for (char16_t c : name) f.glyphs.push_back(uitest::MakeGlyph(c, 14, 16));
  for (uint16_t c = 0xFF10; c <= 0xFF19; ++c) f.glyphs.push_back(uitest::MakeGlyph(c, 12, 16));
  world.Write("dvdtest/voskfontUsa.dat", writers::BuildFontFile(f));
  CMTextResource::Create();

  std::vector<savedata::SlotSummary> saves(1);
  saves[0].saveName = "1";
  saves[0].texts.title = "\xe3\x82\x86\xe3\x81\x86\xe3\x81\x97\xe3\x82\x83";
  Press(0);
  chooser.Pick(savedata::kListLoad, saves);
  ASSERT_EQ(chooser.GetLines().size(), 4u);
  EXPECT_EQ(chooser.GetLines()[3], "> 1         " + saves[0].texts.title);

  VtgContext* ctx = world.ctx;
  auto frame = [&] {
    VtgContext__BeginFrame(ctx);
    chooser.Draw(VtgPacket__Create(ctx, 0.0f));
    VtgContext__EndFrame(ctx);
    RunFrameIntoVram(ctx);
  };
  frame();
  EXPECT_EQ(chooser.GetFontLine(0), nullptr) << "no screen: the debug font";

  CMWindowMng::Create(CMWindowMng::kPlain);
  frame();
  const CMTextRep* row = chooser.GetFontLine(3);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetQuadCount(), 2u + name.size()) << "'>', '1' and the four kana";
  // "> 1" and nine spaces: 10 + 8 + 10 + 9 x 8 from the left edge at 40; the
  // fourth row; each glyph one pixel right and down of its place, showing its
  // 4-bit levels as white at level x 17.
  int x = 40 + 10 + 8 + 10 + 72 + 1;
  const int y = 20 + 3 * 18 + 1;
  uint32_t lit = 0;
  for (char16_t c : name) {
    const writers::FontGlyph g = uitest::MakeGlyph(c, 14, 16);
    for (int r = 0; r < 16; ++r)
      for (int k = 0; k < g.advance; ++k) {
        const uint32_t want = g.pixels[r * 16 + k + g.left] * 17u;  // the quad starts at the glyph's left
        ASSERT_NEAR(uitest::Pixel(x + k, y + r) & 0xFF, want, 1) << "glyph " << int(c) << " row " << r << " column " << k;
        lit += want > 0;
      }
    x += g.advance;
  }
  EXPECT_GT(lit, 100u);

  // An answer closes the list and gives its glyphs back to the font.
  const uint32_t registered = GetWindowMng()->GetFont(1)->GetRegisteredCount();
  EXPECT_GT(registered, 0u);
  Press(kPadCancel);
  chooser.Pick(savedata::kListLoad, saves);
  EXPECT_EQ(GetWindowMng()->GetFont(1)->GetRegisteredCount(), 0u);
  EXPECT_EQ(chooser.GetFontLine(0), nullptr);
  CMWindowMng::Destroy();
}

}  // namespace
