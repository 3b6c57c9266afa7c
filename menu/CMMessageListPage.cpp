// The message list page.
#include "menu/CMMessageListPage.h"

#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "flow/CMEventMng.h"
#include "iface/CMSoundMng.h"
#include "menu/CMMenuMng.h"
#include "menu/MenuSprites.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Shows the event manager's list of messages as pages of text. The constructor collects the
// entries, joins their messages into one text buffer and counts the pages; Refresh then copies the
// lines of the current page into the list label and updates the counter. Update turns pages or
// leaves, and Show runs the shared fade.
constexpr int32_t kPageId = 19;
constexpr int32_t kMessageGroup = 19;
constexpr int32_t kMaxEntries = 32;
constexpr int32_t kListUnits = 500;
constexpr uint16_t kLineFeed = 10, kStyleOn = 17, kStyleOff = 16;

const uint16_t* Message(int32_t index) {
  CMTextResource* res = GetTextResource();
  CMMessage* m = res ? res->GetMessage() : nullptr;
  return m && index >= 0 ? m->GetMessage(kMessageGroup, static_cast<uint32_t>(index)) : nullptr;
}


}  // namespace

void BuildMessageListText(CMTextBuffer* text, const CMEventListEntry* entries, const uint16_t* const* messages,
                          int32_t n) {
  text->Rewind();
  int32_t t = 0;
  // Walks backwards, so the last entry collected stands at the top of the first page.
  for (int32_t k = n - 1; k >= 0; --k) {
    const uint16_t* m = messages[k];
    int32_t lines = 1;
    // Each line feed inside a message adds a line to the first. A missing message still counts as
    // one, which matches the line feed written for it below.
    for (const uint16_t* p = m; p && *p; ++p) lines += *p == kLineFeed ? 1 : 0;
    t += lines;
    // An entry that would cross the page end starts a new page instead.
    if (t >= CMMessageListPage::kLinesPerPage) {
      for (int32_t i = 0; i < t - CMMessageListPage::kLinesPerPage; ++i) text->PutChar(kLineFeed);
      t = 2 * (t - CMMessageListPage::kLinesPerPage);
    }
    // Units 17 and 16 enclose the text of a kind 0 entry. The closing one comes before the line
    // feed, so the style does not run into the next entry.
    if (entries[k].kind == 0) text->PutChar(kStyleOn);
    if (m) text->Append(m);
    if (entries[k].kind == 0) text->PutChar(kStyleOff);
    text->PutChar(kLineFeed);
  }
  text->PutChar(0);
}

CMMessageListPage::CMMessageListPage() {
  const int32_t language = UiLanguage();
  const bool wide = IsEastAsianLanguage(language);
  if (!wide) text.Allocate(2304);
  CMEventListEntry entries[kMaxEntries] = {};
  // Stays 0 without an event manager, and the text is then built from no entries.
  int32_t n = 0;
  if (CMEventMng::Exists())
    if (CMEventMng* events = GetEventMng()) n = events->CollectList(entries);
  // The count is the script's; only 32 entries are ever copied out.
  n = n < 0 ? 0 : n > kMaxEntries ? kMaxEntries : n;
  const uint16_t* messages[kMaxEntries] = {};
  for (int32_t k = 0; k < n; ++k) messages[k] = Message(static_cast<int32_t>(entries[k].value));
  BuildMessageListText(&text, entries, messages, n);
  const int32_t lines = text.CountLines();
  // Rounds up, so one line more than a full page makes two pages.
  pageCount = (lines + kLinesPerPage - 1) / kLinesPerPage;

  MakeRoot(3);
  CMWindow* root = Root();
  if (root) root->SetPosition(64, 64);
  moveX = moveY = 64;
  // The numbers 1 and 1 are only a start; Refresh sets the real ones once the list label exists
  // too.
  CMWindowText* counter = CreatePageCounter(26, 0, 1, 1, 302);
  widgets[1] = counter;
  if (counter && root) root->AddChild(counter);
  CMWindowText* list = CreateMessageText(kMessageGroup, 0, 8, 5);
  widgets[2] = list;
  if (list) {
    list->SetFont(wide ? 1 : 2);
    if (root) root->AddChild(list);
  }
  if (root) root->SetVisible(false);
  panel = new CMFramePanel(2, 90.0f, 0.0f, 0.0f, 352.0f, 190.0f);
  panel->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  // Needs the text, pageCount and both labels, so it comes after all of them.
  Refresh();
  SetButtonGuide(1, -1, -1, -1);
}

CMWindowText* CMMessageListPage::Counter() const { return widgets ? static_cast<CMWindowText*>(widgets[1]) : nullptr; }
CMWindowText* CMMessageListPage::List() const { return widgets ? static_cast<CMWindowText*>(widgets[2]) : nullptr; }

void CMMessageListPage::Refresh() {
  if (CMWindowText* list = List()) {
    uint16_t out[kListUnits];
    // Starts at the first line of the current page and takes one page of lines, limited to the 500
    // units of out.
    text.CopyLines(out, kListUnits, kLinesPerPage * listPage, kLinesPerPage);
    list->SetText(out);
  }
  SetPageCounter(Counter(), listPage, pageCount);
}

void CMMessageListPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  // Without focus or during a fade only the input is dropped; the panel is still laid out below.
  if (!CMMenuMng::IsFocused(kPageId) || !TakesInput()) pressed = repeat = 0;
  // Leaving needs a fresh press, while paging uses the repeat word so a held direction keeps
  // turning. Cancel wins if both come in one frame.
  if (pressed & kPadCancel) {
    CMMenuMng::RequestGroup(0);
    PlaySoundEffect(370);
  } else if (repeat & kPadLeft) {
    if (listPage > 0) --listPage, PlaySoundEffect(375), Refresh();
  } else if (repeat & kPadRight) {
    // At either end nothing happens, not even the sound. The test also holds for a pageCount of 0.
    if (listPage + 1 < pageCount) ++listPage, PlaySoundEffect(375), Refresh();
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMMessageListPage::Show(uint8_t visible, int32_t style) {
  if (style == -1) style = 0;
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  // The result is not used: the texts are built in the constructor and on page turns, so the first
  // fade frame has nothing to rebuild.
  UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f);
}
