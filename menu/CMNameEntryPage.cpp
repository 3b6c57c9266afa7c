// The name keyboard and its panel.
#include "menu/CMNameEntryPage.h"

#include <algorithm>

#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMSystemMenuPage.h"
#include "menu/MenuListPanel.h"
#include "rules/CMSaveBlock.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Runs the on-screen keyboard that edits the player's name. The edit buffer holds 48 full-width
// characters padded with wide blanks, and namePos is the cell the next key changes. Update turns
// pad input into a change of that buffer or of the key cursor; PlaceCursor then fits the cursor to
// the key grid and the name line redraws the buffer. LoadName fills the buffer from the save block
// at construction and on cancel, and ConfirmName stores what the name line converts back.
// Confirming and cancelling both move the focus to the system page.
constexpr const char16_t* kKeyTable[kKeySets][kKeyRows] = {
    {u"あいうえお　かきくけこ　さしすせそ", u"たちつてと　なにぬねの　はひふへほ", u"まみむめも　や　ゆ　よ　らりるれろ",
     u"わ　を　ん　ぁぃぅぇぉ　ゃゅょっ空", u"濁半ー、。　・！？　　　←→　　　", u"字　　　　　　　　　　　決　　　　"},
    {u"アイウエオ　カキクケコ　サシスセソ", u"タチツテト　ナニヌネノ　ハヒフヘホ", u"マミムメモ　ヤ　ユ　ヨ　ラリルレロ",
     u"ワ　ヲ　ン　ァィゥェォ　ャュョッ空", u"濁半ー、。　・！？　　　←→　　　", u"字　　　　　　　　　　　決　　　　"},
    {u"ＡＢＣＤＥ　ＦＧＨＩＪ　ＫＬＭＮＯ", u"ＰＱＲＳＴ　ＵＶＷＸＹ　Ｚ＠＆＃＄", u"ａｂｃｄｅ　ｆｇｈｉｊ　ｋｌｍｎｏ",
     u"ｐｑｒｓｔ　ｕｖｗｘｙ　ｚ＊＋−＿", u"１２３４５　６７８９０　←→　　　", u"字　　　　　　　　　　　決　　　　"},
};
// Only Japanese moves the name cursor by keys; the others type the marks.
constexpr char16_t kOtherDigitRow[] = u"１２３４５　６７８９０　！？　　　";

// Each character turns into the one at the same position in kVoicedTo. The ぱ row is listed as
// well, so か gives が and ぱ gives ば in one step.
constexpr char16_t kVoicedFrom[] =
    u"かきくけこさしすせそたちつてとはひふへほぱぴぷぺぽカキクケコサシスセソタチツテトハヒフヘホパピプペポ";
constexpr char16_t kVoicedTo[] =
    u"がぎぐげござじずぜぞだぢづでどばびぶべぼばびぶべぼガギグゲゴザジズゼゾダヂヅデドバビブベボバビブベボ";
// The ば row stands here beside the は row, so a character that is already voiced changes straight
// to the ぱ row.
constexpr char16_t kSemiFrom[] = u"はひふへほばびぶべぼハヒフヘホバビブベボ";
constexpr char16_t kSemiTo[] = u"ぱぴぷぺぽぱぴぷぺぽパピプペポパピプペポ";
// ConvertMark uses one index for both strings, so they must stay equally long; 51 is 50 characters
// and the terminator.
static_assert(sizeof kVoicedFrom == sizeof kVoicedTo && sizeof kVoicedFrom / 2 == 51);
static_assert(sizeof kSemiFrom == sizeof kSemiTo && sizeof kSemiFrom / 2 == 21);

constexpr char16_t kKeyNextSet = u'字', kKeyRight = u'→', kKeyLeft = u'←', kKeyDone = u'決';
constexpr char16_t kKeyVoiced = u'濁', kKeySemiVoiced = u'半', kKeySpace = u'空';
constexpr int32_t kSeMove = 367, kSeConfirm = 369, kSeCancel = 370;
constexpr int32_t kSystemPage = 18, kNamePage = 21;
constexpr int32_t kLastCell = kNameCells - 1;
constexpr int32_t kFunctionRow = 5;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};

bool Japanese() { return UiLanguage() == 0; }

}  // namespace

// At 16 pixels a cell, a limit of 240 leaves room for 15 cells, which matches kStoredNameUnits.
int32_t NameWidthLimit() { return IsEastAsianLanguage(UiLanguage()) ? 80 : 240; }

void CMNameEntryPanel::Create(float depth) { CreateFrameAndBox(depth, 16.0f); }

// The values are only kept here and take effect at the next Layout. The pulse restarts from 32, so
// it begins at the same point after each move.
void CMNameEntryPanel::SetCursor(int32_t column, int32_t width, int32_t row, int32_t count) {
  column_ = static_cast<uint8_t>(column), width_ = static_cast<uint8_t>(width);
  row_ = static_cast<uint8_t>(row), count_ = static_cast<uint8_t>(count);
  pulse_ = 32;
}

// The box follows the 16-pixel grid of the key labels, which start at 108: column 12 with width 2
// gives x + 300 and 32 pixels.
void CMNameEntryPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x + 100.0f, y + 60.0f, 300.0f, 108.0f);
  if (box_) {
    box_->x = x + 108.0f + 16.0f * static_cast<float>(column_);
    box_->y = y + 67.0f + 16.0f * static_cast<float>(row_);
    box_->width = static_cast<uint16_t>(16 * width_);
    box_->height = 16;
  }
  ++pulse_;
}

void CMNameEntryPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowFrameAndBox(visible, true, pictureOffset, layer);
}

// Slot 0 is the root, 1 a label shared by the sets, 2 to 4 one function row label a set, and 5 to
// 19 the five key rows of each set, hence 5 + 15. The sets lie on top of each other and
// ShowCharSet picks one by alpha. The name line must exist before LoadName, which writes through
// it.
CMNameEntryPage::CMNameEntryPage() {
  for (int32_t s = 0; s < kKeySets; ++s)
    for (int32_t r = 0; r < kKeyRows; ++r)
      std::copy_n(s == 2 && r == 4 && !Japanese() ? kOtherDigitRow : kKeyTable[s][r], kKeyColumns, keys_[s][r]);
  MakeRoot(5 + kKeySets * 5);
  CMWindow* root = Root();
  if (root) root->SetPosition(64, 64);
  moveX = 64, moveY = 64;
  auto add = [&](int32_t w, int32_t index, int32_t x, int32_t y) {
    CMWindowText* label = CreateMessageText(12, index, x, y);
    widgets[w] = label;
    if (!label) return;
    label->SetFixedAdvance(true);
    if (root) root->AddChild(label);
  };
  add(1, 0, 108, 145);
  for (int32_t s = 0; s < kKeySets; ++s) add(2 + s, 1 + s, 108, 145);
  for (int32_t s = 0; s < kKeySets; ++s)
    for (int32_t r = 0; r < 5; ++r) add(5 + 5 * s + r, 4 + 5 * s + r, 108, 65 + 16 * r);
  if (root) root->SetVisible(false);
  charSet = 0;
  ShowCharSet();
  panel = new CMNameEntryPanel;
  panel->Create(90.0f);
  panel->SetCursor(0, 1, 0, 5);
  nameLine = new CMNameLinePage;
  if (root && nameLine->Root()) root->AddChild(nameLine->Root());
  LoadName();
  if (!Japanese()) charSet = 2;
}

CMNameEntryPage::~CMNameEntryPage() {
  delete nameLine;
}

void CMNameEntryPage::ShowCharSet() {
  for (int32_t s = 0; s < kKeySets; ++s) {
    const uint8_t alpha = s == charSet ? 255 : 0;
    const uint8_t rgba[4] = {255, 255, 255, alpha};
    if (widgets[2 + s]) widgets[2 + s]->SetColor(rgba);
    for (int32_t r = 0; r < 5; ++r)
      if (widgets[5 + 5 * s + r]) widgets[5 + 5 * s + r]->SetColor(rgba);
  }
}

// A cell outside the grid reads as a wide blank, the same as a gap between key groups, so callers
// treat both alike.
char16_t CMNameEntryPage::KeyAt(int32_t c, int32_t r) const {
  if (charSet < 0 || charSet >= kKeySets || r < 0 || r >= kKeyRows || c < 0 || c >= kKeyColumns) return kWideSpace;
  return keys_[charSet][r][c];
}

bool CMNameEntryPage::KeyIs(int32_t c, int32_t r, char16_t key) const { return KeyAt(c, r) == key; }

// Without a save block the name is empty. The stored units pass through the name line and are read
// back from it, so edit receives only characters that the name line can draw.
void CMNameEntryPage::LoadName() {
  const uint8_t* block = GetSaveBlock();
  uint16_t stored[kStoredNameUnits + 1] = {};
  int32_t len = 0;
  // The field is 32 bytes: a name without its terminator stops there.
  for (; block && len < kStoredNameUnits + 1; ++len) {
    stored[len] = BlockGet16(block, static_cast<uint32_t>(2 * len));
    if (!stored[len]) break;
  }
  nameLine->SetFromUtf16(stored, len);
  namePos = std::min(nameLine->GetLength(), kLastCell);
  const char16_t* name = nameLine->GetSjisName();
  int32_t k = 0;
  for (; k < kNameCells && name[k]; ++k) edit[k] = name[k];
  // Padding with blanks instead of zeros lets the cursor stand beyond the name, and makes the zero
  // at kNameCells the first one that Set meets.
  for (; k < kNameCells; ++k) edit[k] = kWideSpace;
  edit[kNameCells] = 0;
  nameLine->Set(edit, namePos);
}

void CMNameEntryPage::ConfirmName() {
  PlaySoundEffect(kSeConfirm);
  // BuildUtf16 ends the name at the position last passed to Set, so characters from the cursor
  // onwards are not stored.
  SetPlayerName(nameLine->BuildUtf16());
  CMMenuMng::MoveFocus(kSystemPage);
}

void CMNameEntryPage::CancelName() {
  PlaySoundEffect(kSeCancel);
  // LoadName hands the stored name to the name line itself, which is why Update skips its own Set
  // after a cancel.
  LoadName();
  CMMenuMng::MoveFocus(kSystemPage);
}

bool CMNameEntryPage::CanType(int32_t, int32_t) const {
  // The save block keeps 15 units of name, whatever the language's width.
  if (namePos >= kStoredNameUnits) return false;
  if (Japanese()) return true;
  int32_t width = 0;
  // The sum includes the cell under the cursor as it is now. With 16 pixels a cell and a limit of
  // 240, position 14 adds up to exactly 240 and still passes.
  for (int32_t k = 0; k <= namePos; ++k) width += nameLine->widths[k];
  return width <= NameWidthLimit();
}

void CMNameEntryPage::TypeKey(int32_t c, int32_t r) {
  const char16_t key = KeyAt(c, r);
  edit[namePos] = key == kKeySpace ? kWideSpace : key;
  if (namePos < kLastCell) ++namePos;
}

// At the start the first character goes and the rest moves up; elsewhere the one before the cursor
// goes. A filled last cell is blanked with the cursor left on it. In each case the last cell ends
// up blank.
void CMNameEntryPage::Backspace() {
  if (namePos == 0) {
    std::copy(edit + 1, edit + kNameCells, edit);
  } else if (namePos == kLastCell && edit[kLastCell] != kWideSpace) {
  } else {
    --namePos;
    std::copy(edit + namePos + 1, edit + kNameCells, edit + namePos);
  }
  edit[kLastCell] = kWideSpace;
}

// Changes the character under the cursor, or the one before it if the cursor stands on a blank.
// After か is typed into cell 0 the cursor is on blank cell 1, so 濁 turns cell 0 into が and the
// cursor returns to 1. A character without an entry leaves name and cursor as they are.
void CMNameEntryPage::ConvertMark(char16_t mark) {
  const char16_t* from = mark == kKeyVoiced ? kVoicedFrom : kSemiFrom;
  const char16_t* to = mark == kKeyVoiced ? kVoicedTo : kSemiTo;
  const bool before = namePos > 0 && edit[namePos] == kWideSpace;
  const int32_t at = before ? namePos - 1 : namePos;
  for (int32_t i = 0; from[i]; ++i) {
    if (from[i] != edit[at]) continue;
    namePos = at;
    edit[at] = to[i];
    if (namePos < kLastCell) ++namePos;
    return;
  }
}

void CMNameEntryPage::PlaceCursor() {
  const bool japanese = Japanese();
  // The function row has keys only at columns 0 and 12. In Japanese a blank column below 8 goes to
  // 0 and the others to 12. The other languages are put on 12, so 字 is out of their reach.
  if (row == kFunctionRow && (!japanese || KeyIs(wantedColumn, row, kWideSpace))) {
    column = !japanese || wantedColumn >= 8 ? 12 : 0;
  } else {
    // wantedColumn survives moves up and down, so crossing a gap does not lose the column. In the
    // row with や, a wanted column of 7 steps back to 6, and the next row uses 7 again.
    column = wantedColumn;
    while (column > 0 && KeyIs(column, row, kWideSpace)) --column;
  }
  const int32_t width = row == kFunctionRow ? (IsEastAsianLanguage(UiLanguage()) ? 2 : 4) : 1;
  panel->SetCursor(column, width, row, 5);
}

void CMNameEntryPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  const bool steady = shown == 1 && target == 1;
  if (steady) SetButtonGuide(13, 4, 10, -1);
  // Input is dropped while the page is fading or lacks the focus, but the layout at the end still
  // runs.
  if (!steady || !CMMenuMng::IsFocused(kNamePage)) pressed = repeat = 0;
  bool place = true;
  if (pressed & kPadCancel) {
    CancelName();
    place = false;
  } else if (pressed & kPadConfirm) {
    const char16_t key = KeyAt(column, row);
    if (row == kFunctionRow && key == kKeyNextSet) {
      charSet = charSet + 1 >= kKeySets ? 0 : charSet + 1;
      ShowCharSet();
    } else if (key == kKeyRight) {
      namePos = std::min(namePos + 1, kLastCell);
    } else if (key == kKeyLeft) {
      namePos = std::max(namePos - 1, 0);
    } else if (key == kKeyDone) {
      ConfirmName();
    } else if (key == kKeyVoiced || key == kKeySemiVoiced) {
      ConvertMark(key);
    } else if (CanType(column, row)) {
      TypeKey(column, row);
    }
    // ConfirmName has played it already.
    if (key != kKeyDone) PlaySoundEffect(kSeConfirm);
  } else if (pressed & kPadSquare) {
    Backspace();
  } else if (pressed & kPadStart) {
    ConfirmName();
    place = false;
  } else if (repeat & (kPadUp | kPadDown)) {
    if (repeat & kPadUp)
      row = row == 0 ? kFunctionRow : row - 1;
    else
      row = row >= kFunctionRow ? 0 : row + 1;
    PlaySoundEffect(kSeMove);
  } else if (repeat & (kPadLeft | kPadRight)) {
    const int32_t step = (repeat & kPadRight) ? 1 : -1;
    wantedColumn = column;
    // The search skips gaps and wraps at both ends; the comparison with column stops it if the row
    // has no other key.
    do {
      wantedColumn += step;
      if (wantedColumn >= kKeyColumns) wantedColumn = 0;
      if (wantedColumn < 0) wantedColumn = kKeyColumns - 1;
    } while (KeyIs(wantedColumn, row, kWideSpace) && wantedColumn != column);
    PlaySoundEffect(kSeMove);
  } else {
    place = false;
  }
  if (place) {
    PlaceCursor();
    nameLine->Set(edit, namePos);
  }
  LayoutPanelAtRoot(panel, 80.0f);
  nameLine->Update(0, 0, 0);
}

void CMNameEntryPage::Show(uint8_t visible, int32_t style) {
  // The name line gets the same visibility and style below, so the two fade together.
  visible = visible && CMMenuMng::IsFocused(kNamePage);
  if (style == -1) style = 0;
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f) == -1) ApplyMove();
  nameLine->Show(visible, style);
}
