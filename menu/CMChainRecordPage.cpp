// The chain record page and its panel.
#include "menu/CMChainRecordPage.h"

#include <cstdio>

#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuCommandPage.h"
#include "menu/CMMenuMng.h"
#include "menu/CMTechniqueMenu.h"
#include "menu/MenuSprites.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

using namespace techmenu;

namespace {

// Keeps ten stored arrangements of a chain's steps and copies them to or from the chain selected
// in the shared menu state. The constructor reads records and stamps, then builds the labels and
// the panel. Update moves the cursor; on confirm the menu mode decides whether the chain goes into
// the record under the cursor and on to the save block, or the record goes back into the chain.
// Leaving is deferred: confirm and cancel only mark the return, and a later Update hands focus to
// page 13.
constexpr float kPanelDepth = 90.0f;
// Updates for which the page stays up and ignores input after a confirm, before it returns.
constexpr int32_t kHoldFrames = 45;

// Slots run down the left column first, then the right: slot 7 is column 1, row 2.
int32_t Column(int32_t s) { return s / 5; }
int32_t Row(int32_t s) { return s % 5; }

}  // namespace

namespace techmenu {
// Null while page 15 does not exist. The pointer leads into the page's own array, so it must not
// be kept beyond the page's life, and the cast relies on id 15 belonging to CMChainRecordPage.
const uint8_t* ShownChainRecord() {
  const auto* page = static_cast<const CMChainRecordPage*>(CMMenuPage::Find(15));
  return page ? page->GetRecord() : nullptr;
}
}  // namespace techmenu

// ---- panel ----

void CMChainRecordPanel::Create(float depth) {
  CreateMenuWinFrame(&frame_, 2, depth);
  CreateMenuWinTab(&tab_, 2, depth - 2);
  SetMenuWinFrameColour(&frame_, 1, 1, 1, 1);
  SetMenuWinTabColour(&tab_, 0, 0, 0.5f, 1);
  pickBars_.Create(127, depth);
  cursor = 0, mark = 255;
}

void CMChainRecordPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  ReleaseMenuWinTab(&tab_);
  pickBars_.Release();
}

void CMChainRecordPanel::SetCursor(int32_t c, int32_t m) {
  // A changed cursor restarts the pulse at 32; Layout then counts it up and SetColour hands it to
  // the bar.
  if (c != cursor) pulse = 32;
  cursor = static_cast<uint8_t>(c);
  mark = static_cast<uint8_t>(m);
}

void CMChainRecordPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, 265, 126);
  LayoutMenuWinTab(&tab_, x, y - 17, 212, 17);
  // A cursor of 255 means no bar, so it must not reach the grid arithmetic. Slot 7 puts the bar at
  // x + 131, y + 49.
  if (pickBars_.cursor && cursor < 10)
    pickBars_.cursor->x = x + 3 + 128.0f * Column(cursor), pickBars_.cursor->y = y + 3 + 23.0f * Row(cursor);
  ++pulse;
}

void CMChainRecordPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  ShowMenuWinTab(&tab_, visible, pictureOffset, layer);
  pickBars_.Show(layer, visible && cursor < 10, false);
}

void CMChainRecordPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  SetMenuWinTabColour(&tab_, r, g, b, a);
  pickBars_.SetColour(a, cursor < 10, pulse);
}

// ---- page ----

CMChainRecordPage::CMChainRecordPage() {
  const bool wide = WideLayout();
  MakeRoot(kWidgets);
  RequestMove(8, 64);
  LoadRecords();
  widgets[kTitle] = CreateMessageText(37, 0, 6, -15);
  for (int32_t s = 0; s < kChainRecords; ++s) {
    const int32_t lx = 4 + 128 * Column(s), ly = 4 + 23 * Row(s);
    CMMessageArg n;
    n.Init();
    n.SetNumber(s + 1, 0);
    widgets[kSlots + s] = CreateFormattedMessageText(37, 1, &n, 1, lx, ly);
    CMWindowText* date = CreateMessageText(22, 0, lx + 32, ly - 1);
    CMWindowText* time = CreateMessageText(22, 0, lx + 32, ly + (wide ? 9 : 10));
    if (date) date->SetFont(2), date->SetAlign(0), date->SetWidth(79);
    if (time) time->SetFont(2), time->SetAlign(1), time->SetWidth(79);
    widgets[kDates + s] = date;
    widgets[kTimes + s] = time;
  }
  // Has to follow both LoadRecords, which fills the stamps, and the loop that makes the labels.
  RefreshStamps();
  AttachWidgets(kWidgets);
  panel = new CMChainRecordPanel;
  panel->Create(kPanelDepth);
  panel->SetCursor(0, 255);
}

void CMChainRecordPage::LoadRecords() {
  LoadPageRecord(&records[0][0], reinterpret_cast<uint8_t*>(stamps));
  // 255 passes unchanged: LoadChain turns it into an open step, just as it does 0.
  for (auto& record : records)
    for (uint8_t& id : record)
      if (id != 255 && (id < 1 || id > kTechniqueCount)) id = 0;
}

void CMChainRecordPage::StoreRecords() { StorePageRecord(&records[0][0], reinterpret_cast<const uint8_t*>(stamps)); }

void CMChainRecordPage::SetStampText(int32_t slot, CMWindowText* label, int32_t kind) {
  if (!label) return;
  const DateStamp* stamp = &stamps[slot % kChainRecords];
  const uint32_t year = GetDateStampYear(stamp);
  // A year before 2001 counts as nothing stored and turns kinds 1 and 2 into 11 and 12, the dashed
  // date and time.
  if (year < 2001) kind += 10;
  CMWString text;
  bool shown = true;
  switch (kind) {
    case 1:
      FormatWString(text, "%02u.%02u.%02u", year, GetDateStampMonth(stamp), GetDateStampDay(stamp));
      break;
    case 2:
      FormatWString(text, "%02u:%02u:%02u", GetDateStampHour(stamp), GetDateStampMinute(stamp),
                    GetDateStampSecond(stamp));
      break;
    case 11:
      FormatWString(text, "----.--.--");
      break;
    case 12:
      FormatWString(text, "--:--:--");
      break;
    // Any other kind still sets a text but hides the label.
    default:
      FormatWString(text, "----------");
      shown = false;
      break;
  }
  const int lang = UiLanguage();
  // These languages get an ASCII full stop in place of the fullwidth one (0xFF0E). One unit
  // replaces one unit, so the text can be edited in place.
  if (lang == 1 || (lang >= 4 && lang <= 8)) {
    uint16_t* p = const_cast<uint16_t*>(text.GetText());
    for (; p && *p; ++p)
      if (*p == 0xFF0E) *p = u'.';
  }
  static constexpr uint16_t kEmpty[1] = {0};
  label->SetText(text.GetText() ? text.GetText() : kEmpty);
  label->SetVisible(shown);
}

void CMChainRecordPage::RefreshStamps() {
  for (int32_t s = 0; s < kChainRecords; ++s) {
    SetStampText(s, TextWidget(kDates + s), 1);
    SetStampText(s, TextWidget(kTimes + s), 2);
  }
}

// Copies all ten step bytes and stamps the slot, in memory only; StoreRecords must follow for the
// save block to receive it. An unknown chain or a slot outside 0..9 changes nothing.
void CMChainRecordPage::StoreChain(int32_t chain, int32_t slot) {
  const uint8_t* steps = TableChain(chain);
  if (!steps || slot < 0 || slot >= kChainRecords) return;
  for (int32_t i = 0; i < 10; ++i) records[slot][i] = steps[i];
  SetDateStampNow();
  GetDateStamp(&stamps[slot]);
}

// Rewrites both the chain's step bytes and its learned steps from a record. A chain with no
// learned length is left alone.
void CMChainRecordPage::LoadChain(int32_t slot, int32_t chain) {
  uint8_t* steps = FreeFormSteps(chain);
  const int32_t n = LearnedLength(chain);
  if (!steps || n == 0 || slot < 0 || slot >= kChainRecords) return;
  for (int32_t i = 0; i < 10; ++i) {
    const uint8_t id = records[slot][i];
    // The chain keeps its own length, whatever the record holds: with n = 4, positions 4 to 9
    // become 0 and their learned steps 255.
    if (i >= n) {
      steps[i] = 0;
      SetLearnedStep(chain, i, 255);
    } else if (id == 0) {
      steps[i] = 255;
      SetLearnedStep(chain, i, 255);
    } else {
      steps[i] = id;
      // The arrangement always takes the id, but the learned step takes it only while Owned and
      // InChains differ. With both at 2 it becomes 255; with 2 and 1 it becomes the id.
      SetLearnedStep(chain, i, Owned(id) != InChains(id) ? id : 255);
    }
  }
}

void CMChainRecordPage::RequestStepRefresh() {
  CMMenuMng::PostRequest(12);
  State().previewDirty |= 1;
}

// Going through 255 makes the second SetCursor see a change, which restarts the pulse although the
// cursor has not moved.
void CMChainRecordPage::ReapplyCursor() {
  if (!panel) return;
  panel->SetCursor(255, 255);
  panel->SetCursor(cursor, 255);
}

void CMChainRecordPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  if (CMMenuMng::IsFocused(15)) {
    if (!TakesInput()) pressed = repeat = 0;
    // The hold is tested before returnPending, so a confirm waits out all 45 updates and the
    // return happens on the next one. Restarting the pulse each time keeps it from running on
    // meanwhile.
    if (holdTimer >= 1) {
      --holdTimer;
      ReapplyCursor();
      pressed = repeat = 0;
    } else if (returnPending < 0) {
      returnPending = 0;
      CMMenuMng::SetFocus(13);
      CMMenuMng::SetMode(kFreeCommands);
      if (auto* commands = static_cast<CMMenuCommandPage*>(CMMenuPage::Find(13))) commands->Setup(2);
      const int32_t slot = SlotOfChain(State().sel.chain);
      if (CTCharStatus* s = Player(); s && slot >= 0) s->ClearChainSlot(slot);
      pressed = repeat = 0;
    }
    // Read after the return branch, which may just have changed the mode.
    const int32_t mode = CMMenuMng::GetMode();
    if (mode == kRecordLoad)
      SetButtonGuide(9, 1, -1, -1);
    else if (mode == kRecordStore)
      SetButtonGuide(8, 1, -1, -1);
    if (pressed & kCancel) {
      // With no hold set, the return happens on the next update.
      returnPending = -1;
      holdTimer = 0;
    } else if (pressed & kConfirm) {
      if (mode == kRecordLoad) {
        LoadChain(cursor, State().sel.chain);
      } else if (mode == kRecordStore) {
        StoreChain(State().sel.chain, cursor);
        StoreRecords();
      }
      RefreshStamps();
      returnPending = -1;
      holdTimer = kHoldFrames;
      ReapplyCursor();
    } else if (repeat & (kUp | kDown | kLeft | kRight)) {
      // Up and down wrap inside a column (0 to 4, 9 to 5). Left and right both switch column and
      // keep the row: 7 goes to 2 either way.
      const int32_t c = cursor;
      int32_t next = c;
      if (repeat & kUp)
        next = c == 0 ? 4 : c == 5 ? 9 : c - 1;
      else if (repeat & kDown)
        next = c == 4 ? 0 : c == 9 ? 5 : c + 1;
      else if (repeat & kRight)
        next = c + 5 > 9 ? c - 5 : c + 5;
      else
        next = c - 5 < 0 ? c + 5 : c - 5;
      cursor = static_cast<uint8_t>(next);
      RequestStepRefresh();
      if (panel) panel->SetCursor(cursor, 255);
    }
  }
  ApplyMove();
  LayoutPanelAtRoot(panel, kPanelDepth);
}

void CMChainRecordPage::Show(uint8_t visible, int32_t style) {
  const bool active = CMMenuMng::IsFocused(15) && !CMMenuMng::IsHelpOpen();
  if (!active) visible = 0;
  static constexpr float kBlue[3] = {0.0f, 0.0f, 0.5f};
  const int32_t offset = style == -1 ? 3 : style;
  if (UpdateFade(this, Root(), panel, visible, offset, 1, kBlue, active ? 1.0f : 0.5f) == -1) {
    ApplyMove();
    RequestStepRefresh();
  }
}
