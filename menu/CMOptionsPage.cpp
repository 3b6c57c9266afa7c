// The options page.
#include "menu/CMOptionsPage.h"

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "iface/CMSoundMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMSystemMenuPage.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Shows six settings as rows of choices and lets the player change them. A row's value is an index
// into its choices: ReadSettings fills the values from the system config, Update changes them and
// Recolour marks the chosen label. Only the music volume is passed on while the player is
// choosing. Confirm or cancel calls Apply, which writes the config and the sound manager, and then
// returns to the system page.
constexpr uint8_t kYellow[4] = {255, 255, 0, 255};
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kUnseen[4] = {0, 0, 0, 0};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr int32_t kSeMove = 367, kSeConfirm = 369;
constexpr int32_t kOptionsPage = 20, kSystemPage = 18;
constexpr int32_t kMusicRow = 3, kFirstLevelRow = 3;
// The root, six row labels and 2 + 2 + 3 + 10 + 10 + 10 choices make 1 + 6 + 37 = 44.
constexpr int32_t kWidgets = 44;

// Message indexes in group 11. Rows can share choice texts, as the three volume rows do with 11 to
// 20, but each row gets its own labels.
struct RowText {
  int32_t label, firstChoice, choiceCount;
};
constexpr RowText kRowText[CMOptionsPage::kRows] = {
    {0, 6, 2}, {1, 6, 2}, {2, 8, 3}, {3, 11, 10}, {4, 11, 10}, {5, 11, 10},
};

// The factor 9.9 keeps truncation from losing a level on the way back: level 5 becomes 0.556, and
// 0.556 * 9.9 = 5.5 gives 5 again. A volume of 1.0 gives 9.
int32_t Level(float volume) { return static_cast<int32_t>(volume * 9.9f); }
float Volume(int32_t level) { return static_cast<float>(level) / 9.0f; }

}  // namespace

CMOptionsPage::CMOptionsPage() {
  MakeRoot(kWidgets);
  CMWindow* root = Root();
  const int32_t x = IsEastAsianLanguage(UiLanguage()) ? 64 : 34, y = 64;
  if (root) root->SetPosition(x, y);
  moveX = x, moveY = y;
  int32_t w = 1;
  for (int32_t r = 0; r < kRows; ++r) {
    const RowText& t = kRowText[r];
    auto add = [&](int32_t index) {
      CMWindowText* label = CreateMessageText(11, index, 138, 5 + 16 * r);
      widgets[w] = label;
      if (label && root) root->AddChild(label);
      if (label && r >= kFirstLevelRow && index != t.label) label->SetColor(kYellow);
      return w++;
    };
    add(t.label);
    rows[r].choiceCount = t.choiceCount;
    for (int32_t k = 0; k < t.choiceCount; ++k) rows[r].choice[k] = add(t.firstChoice + k);
  }
  if (root) root->SetVisible(false);
  // ReadSettings checks the values against the choice counts and Recolour needs the labels, so
  // both must follow the loop.
  ReadSettings();
  Recolour();
  panel = new CMOptionsPanel;
  panel->Create(90.0f);
  panel->SetLine(0, kRows);
}

CMWindowText* CMOptionsPage::Choice(int32_t r, int32_t k) const {
  if (!widgets || r < 0 || r >= kRows || k < 0 || k >= rows[r].choiceCount) return nullptr;
  return static_cast<CMWindowText*>(widgets[rows[r].choice[k]]);
}

void CMOptionsPage::ReadSettings() {
  const CMSystemConfig* c = GetSystemConfig();
  if (!c) return;
  // Choice 0 means true for both switches, and Apply uses the same mapping.
  rows[0].value = c->GetOptionA() ? 0 : 1;
  rows[1].value = c->GetOptionB() ? 0 : 1;
  rows[2].value = static_cast<int32_t>(c->GetOptionE());
  rows[3].value = Level(c->GetMusicVol());
  rows[4].value = Level(c->GetSeVol());
  rows[5].value = Level(c->GetEventVoiceVol());
  // A stored setting the row cannot show (the speed has two bits for three
  // choices) would never wrap back.
  for (Row& row : rows)
    if (row.value < 0 || row.value >= row.choiceCount) row.value = 0;
}

// In the volume rows the nine levels not chosen get alpha 0, so a single number is seen; the other
// rows keep their unchosen texts in white.
void CMOptionsPage::Recolour() {
  for (int32_t r = 0; r < kRows; ++r)
    for (int32_t k = 0; k < rows[r].choiceCount; ++k)
      if (CMWindowText* choice = Choice(r, k))
        choice->SetColor(k == rows[r].value ? kYellow : r >= kFirstLevelRow ? kUnseen : kWhite);
}

void CMOptionsPage::Apply() {
  CMSystemConfig* c = GetSystemConfig();
  CMSoundMng* sound = GetSoundMng();
  if (c) {
    c->SetOptionA(rows[0].value == 0);
    c->SetOptionB(rows[1].value == 0);
    c->SetOptionE(static_cast<uint32_t>(rows[2].value));
    c->SetMusicVol(Volume(rows[3].value));
    c->SetSeVol(Volume(rows[4].value));
    c->SetEventVoiceVol(Volume(rows[5].value));
  }
  if (sound) {
    sound->SetMusicVolumeSetting(Volume(rows[3].value));
    sound->SetSeVolumeSetting(Volume(rows[4].value));
    sound->SetEventVoiceVolumeSetting(Volume(rows[5].value));
  }
}

void CMOptionsPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (!TakesInput() || !CMMenuMng::IsFocused(kOptionsPage)) pressed = repeat = 0;
  bool moved = false;
  // Cancel applies the changes just as confirm does.
  if (pressed & (kPadConfirm | kPadCancel)) {
    PlaySoundEffect(kSeConfirm);
    Apply();
    CMMenuMng::MoveFocus(kSystemPage);
  } else if (repeat & (kPadUp | kPadDown)) {
    // row is unsigned, so the wrap at 0 is tested before anything is subtracted.
    if (repeat & kPadUp)
      row = row == 0 ? kRows - 1 : row - 1;
    else
      row = row + 1 >= kRows ? 0 : row + 1;
    moved = true;
  } else if (repeat & (kPadLeft | kPadRight)) {
    Row& r = rows[row];
    if (repeat & kPadRight)
      r.value = r.value + 1 >= r.choiceCount ? 0 : r.value + 1;
    else
      r.value = r.value <= 0 ? r.choiceCount - 1 : r.value - 1;
    moved = true;
    // The new music level goes to the sound manager at once so that it can be heard; the other two
    // volumes wait for Apply.
    if (row == kMusicRow) {
      if (CMSoundMng* sound = GetSoundMng()) {
        sound->SetMusicVolumeSetting(Volume(r.value));
        sound->SetMusicVolume(1.0f);
      }
    }
  }
  if (moved) {
    PlaySoundEffect(kSeMove);
    Recolour();
    panel->SetLine(row, kRows);
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMOptionsPage::Show(uint8_t visible, int32_t style) {
  visible = visible && CMMenuMng::IsFocused(kOptionsPage);
  if (style == -1) style = 0;
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f) == -1) ApplyMove();
}
