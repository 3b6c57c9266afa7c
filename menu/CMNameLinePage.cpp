// The name line and its panel.
#include "menu/CMNameLinePage.h"

#include <algorithm>

#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/MenuListPanel.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Draws the name as one label a cell and converts it between the full-width character set and
// UTF-16. A character's index in kNameChars is also its message index in group 13, and that
// message gives both its picture and its UTF-16 unit. Set takes a text and a cursor position,
// SetCells redraws and measures the labels, and the dirty flag leaves the cursor box to the next
// Update. SetFromUtf16 ends in Set, and BuildUtf16 reads what Set last stored.
constexpr char16_t kNameChars[] =
    u"\u3000あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
    u"ぁぃぅぇぉゃゅょっがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ"
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    u"ァィゥェォャュョッガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ"
    u"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"
    u"”○ー、。・！？＠＆＃＄＊＋−＿１２３４５６７８９０";
static_assert(sizeof kNameChars / sizeof kNameChars[0] == kNameCharCount + 1);

constexpr char16_t kUnderscore = u'＿';
// The same number as the name keyboard's page, so the line shows while the keyboard has the focus.
constexpr int32_t kNameLinePage = 21;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
const uint16_t kEmpty[1] = {0};

// Falls back to an empty string instead of null, so callers may read unit 0 without a check.
const uint16_t* NameMessage(int32_t i) {
  CMTextResource* res = GetTextResource();
  CMMessage* m = res ? res->GetMessage() : nullptr;
  const uint16_t* text = m ? m->GetMessage(13, static_cast<uint32_t>(i)) : nullptr;
  return text ? text : kEmpty;
}

}  // namespace

// The terminator lies outside the searched range, so the 0 of an empty cell gives -1.
int32_t NameCharIndex(char16_t c) {
  for (int32_t i = 0; i < kNameCharCount; ++i)
    if (kNameChars[i] == c) return i;
  return -1;
}
char16_t NameChar(int32_t index) { return index >= 0 && index < kNameCharCount ? kNameChars[index] : 0; }

int32_t NameFrameWidth() { return IsEastAsianLanguage(UiLanguage()) ? 100 : 180; }
int32_t NameCellAdvance() { return UiLanguage() == 1 ? 10 : 16; }
bool NameCellsProportional() { return UiLanguage() == 2 || UiLanguage() == 3; }

CMNameLinePanel::CMNameLinePanel() {
  std::fill(std::begin(cellWidths_), std::end(cellWidths_), NameCellsProportional() ? 16 : 10);
}

void CMNameLinePanel::Create(float depth) { CreateFrameAndBox(depth, static_cast<float>(NameCellAdvance() * 16)); }

void CMNameLinePanel::SetCellWidth(int32_t k, int32_t w) {
  if (k >= 0 && k < kNameCells) cellWidths_[k] = w;
}

void CMNameLinePanel::SetCursor(int32_t cursor, int32_t cells, int32_t line, int32_t flag) {
  cursor_ = static_cast<uint8_t>(cursor), cells_ = static_cast<uint8_t>(cells);
  line_ = static_cast<uint8_t>(line), flag_ = static_cast<uint8_t>(flag);
  pulse_ = 32;
}

// Hiding clears the box's flag at once; showing waits for the next Show, which passes cursorShown_
// on.
void CMNameLinePanel::ShowCursor(int32_t flag) {
  cursorShown_ = static_cast<uint8_t>(flag);
  if (!flag && box_) box_->flags &= ~kSpriteVisible;
}

void CMNameLinePanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x + 80.0f, y - 42.0f, static_cast<float>(NameFrameWidth()), 28.0f);
  if (box_) {
    float left;
    int32_t width;
    if (NameCellsProportional()) {
      int32_t before = 0;
      // Proportional cells have no common advance, so the box starts at the sum of the widths
      // before the cursor: widths 12 and 14 put cursor 2 at 26. With a fixed advance of 16, cursor
      // 3 is simply at 48.
      for (int32_t k = 0; k < cursor_ && k < kNameCells; ++k) before += cellWidths_[k];
      left = static_cast<float>(before), width = 8 * cells_;
    } else {
      left = static_cast<float>(cursor_ * NameCellAdvance()), width = NameCellAdvance() * cells_;
    }
    box_->x = x + 88.0f + left;
    box_->y = y - 35.0f + 16.0f * static_cast<float>(line_);
    box_->width = static_cast<uint16_t>(width);
    box_->height = 16;
  }
  ++pulse_;
}

void CMNameLinePanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowFrameAndBox(visible, cursorShown_ != 0, pictureOffset, layer);
}

// The panel has to exist before Set, which uses it. Each label starts with message 0, the wide
// blank, and keeps it as long as its cell is empty.
CMNameLinePage::CMNameLinePage() {
  const int32_t advance = NameCellAdvance();
  MakeRoot(1 + kNameCells);
  CMWindow* root = Root();
  if (root) root->SetPosition(112, 134);
  moveX = 112, moveY = 134;
  for (int32_t k = 0; k < kNameCells; ++k) {
    widgets[1 + k] = CreateMessageText(13, 0, 24 + k * advance, -101);
    if (root && widgets[1 + k]) root->AddChild(widgets[1 + k]);
  }
  std::fill(std::begin(widths), std::end(widths), 16);
  if (root) root->SetVisible(false);
  panel = new CMNameLinePanel;
  panel->Create(90.0f);
  panel->SetCursor(0, 1, 0, 1);
  Set(u"", 0);
  dirty = 1;
}

CMNameLinePage::~CMNameLinePage() { delete panel; }

CMWindowText* CMNameLinePage::Cell(int32_t k) const {
  // SetCells also asks for the cell after the last one and relies on getting null.
  return widgets && k >= 0 && k < kNameCells ? static_cast<CMWindowText*>(widgets[1 + k]) : nullptr;
}

// len is the cursor position, not the number of characters copied: the keyboard page passes 48
// padded cells with a small len. BuildUtf16 later cuts the name at this length.
void CMNameLinePage::Set(const char16_t* sjis, int32_t len) {
  int32_t n = 0;
  for (; sjis && n < kNameCells && sjis[n]; ++n) sjisName[n] = sjis[n];
  std::fill(sjisName + n, std::end(sjisName), 0);
  length = len;
  panel->ShowCursor(1);
  dirty = 1;
  SetCells();
  cursor = std::min(len, kNameCells - 1);
  line = 0;
}

void CMNameLinePage::SetCells() {
  const bool proportional = NameCellsProportional();
  int32_t x = 24;
  for (int32_t k = 0; k < kNameCells; ++k) {
    CMWindowText* cell = Cell(k);
    const int32_t i = NameCharIndex(sjisName[k]);
    const uint16_t* text = i >= 0 ? NameMessage(i) : nullptr;
    if (cell && text) cell->SetText(text);
    // Languages with a fixed advance stop here and keep the 16 pixels from the constructor in
    // widths.
    if (!proportional) continue;
    // An empty cell counts as 0 pixels. The keyboard page adds these widths up to decide whether
    // another character may be typed.
    widths[k] = text && cell ? static_cast<int32_t>(cell->MeasureText(text)) : 0;
    panel->SetCellWidth(k, widths[k]);
    x += widths[k];
    if (CMWindowText* next = Cell(k + 1)) next->SetPosition(x, -101);
  }
}

// Returns the page's own buffer, which the next conversion overwrites. With 48 filled cells and a
// length of 5, all cells are converted and the zero written at 5 then ends the name.
const uint16_t* CMNameLinePage::BuildUtf16() {
  std::fill(std::begin(utf16Name), std::end(utf16Name), 0);
  const bool japanese = UiLanguage() == 0;
  for (int32_t k = 0; k < kNameCells && sjisName[k]; ++k) {
    const char16_t c = sjisName[k];
    const int32_t i = NameCharIndex(c);
    if (i < 0) continue;
    // Outside Japanese the underscore is stored as a space, and SetFromUtf16 makes the reverse
    // change.
    utf16Name[k] = !japanese && c == kUnderscore ? 0x0020 : NameMessage(i)[0];
  }
  // The save block's field ends the name at 15 units whatever the cursor.
  utf16Name[std::clamp(length, 0, kStoredNameUnits)] = 0;
  return utf16Name;
}

// Finds each unit by comparing it with the first unit of the messages in group 13, where the first
// match wins. A unit without a match ends the text there.
void CMNameLinePage::SetFromUtf16(const uint16_t* text, int32_t len) {
  len = std::clamp(len, 0, kNameCells);
  std::fill(std::begin(utf16Name), std::end(utf16Name), 0);
  for (int32_t k = 0; k < len; ++k) utf16Name[k] = text[k];
  const bool japanese = UiLanguage() == 0;
  char16_t buffer[kNameCells + 1] = {};
  for (int32_t k = 0; k < len; ++k) {
    char16_t c = 0;
    for (int32_t i = 0; i < kNameCharCount && !c; ++i)
      if (NameMessage(i)[0] == text[k] && text[k] != 0) c = kNameChars[i];
    if (!c && !japanese && text[k] == 0x0020) c = kUnderscore;
    if (!c) break;
    buffer[k] = c;
  }
  Set(buffer, len);
}

void CMNameLinePage::Update(uint16_t, uint16_t, uint16_t) {
  if (dirty) {
    panel->SetCursor(cursor, 1, line, 1);
    dirty = 0;
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMNameLinePage::Show(uint8_t visible, int32_t style) {
  visible = visible && CMMenuMng::IsFocused(kNameLinePage);
  if (style == -1) style = 0;
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f) == -1) ApplyMove();
}
