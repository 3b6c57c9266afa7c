// The pages' text, time, caption and font helpers.
#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "flow/CMProcMng.h"
#include "menu/CMMenuPage.h"
#include "ui/CMTelop.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Fetches messages by group and index, formats numbers and times, and puts the results into text
// labels. The Create functions go through NewLabel for a common look, while the Set functions
// change an existing label and ignore a null one. Captions take a separate path through the
// process manager, which holds the one being shown.
const uint16_t kEmpty[1] = {0};

// Falls back to the empty text when the resource or the message is absent, so callers never handle
// null. Negative numbers are stopped before the casts, which would turn -1 into a huge unsigned
// index.
const uint16_t* Message(int32_t group, int32_t index) {
  CMTextResource* res = GetTextResource();
  CMMessage* m = res ? res->GetMessage() : nullptr;
  const uint16_t* text =
      m && group >= 0 && index >= 0 ? m->GetMessage(static_cast<uint32_t>(group), static_cast<uint32_t>(index)) : nullptr;
  return text ? text : kEmpty;
}

CMWindowText* NewLabel(int32_t x, int32_t y) {
  auto* text = new CMWindowText;
  if (!text) return nullptr;
  text->SetPosition(x, y);
  text->SetFont(MenuFontKind());
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  text->SetColor(kWhite);
  return text;
}

void SetFormatted(CMWindowText* text, int32_t group, int32_t index, const CMMessageArg* args, int32_t argCount) {
  CMWString s;
  s.Format(Message(group, index), args, argCount);
  text->SetText(s.GetText() ? s.GetText() : kEmpty);
}

// Times are written as the game formats narrow text: full-width forms.
void SetTime(CMWindowText* text, int32_t first, int32_t second) {
  CMWString s;
  FormatWString(s, "%02d:%02d", static_cast<int>(first), static_cast<int>(second));
  text->SetText(s.GetText() ? s.GetText() : kEmpty);
}

}  // namespace

// The cast is unchecked: the widget array must exist, i must lie inside it, and the widget there
// must really be a label or null.
CMWindowText* CMMenuPage::TextWidget(int32_t i) const { return static_cast<CMWindowText*>(widgets[i]); }

int32_t MenuFontKind() { return IsEastAsianLanguage(UiLanguage()) ? 1 : 2; }

CMWindowText* CreateMessageText(int32_t group, int32_t index, int32_t x, int32_t y) {
  CMWindowText* text = NewLabel(x, y);
  if (text) text->SetText(Message(group, index));
  return text;
}

CMWindowText* CreatePageCounter(int32_t group, int32_t index, int32_t page, int32_t pages, int32_t x) {
  const CMMessageArg args[2] = {CMMessageArg::Number(page), CMMessageArg::Number(pages)};
  CMWindowText* counter =
      CreateFormattedMessageText(group, index, args, 2, x, IsEastAsianLanguage(UiLanguage()) ? -12 : -15);
  // Replaces the language's font that NewLabel chose, so the counter has font 2 in every language.
  if (counter) counter->SetFont(2), counter->SetAlign(3), counter->SetWidth(54);
  return counter;
}

void SetPageCounter(CMWindowText* counter, int32_t page, int32_t pages) {
  if (!counter) return;
  const CMMessageArg args[2] = {CMMessageArg::Number(page + 1), CMMessageArg::Number(pages)};
  // The first page is tested before the last, so a single page (page 0 of 1) takes text 0. With
  // three pages the texts are 0, 2 and 1 in turn.
  SetFormattedMessageText(counter, 26, page == 0 ? 0 : page == pages - 1 ? 1 : 2, args, 2);
}

CMWindowText* CreateFormattedMessageText(int32_t group, int32_t index, const CMMessageArg* args, int32_t argCount,
                                         int32_t x, int32_t y) {
  CMWindowText* text = NewLabel(x, y);
  if (text) SetFormatted(text, group, index, args, argCount);
  return text;
}

void SetMessageText(CMWindowText* text, int32_t group, int32_t index) {
  if (text) text->SetText(Message(group, index));
}

void SetFormattedMessageText(CMWindowText* text, int32_t group, int32_t index, const CMMessageArg* args,
                             int32_t argCount) {
  if (text) SetFormatted(text, group, index, args, argCount);
}

void SetPlayTimeText(CMWindowText* text, int32_t frames) {
  if (!text) return;
  // An hour is 30 * 3600 = 108000 frames and a minute 1800. 200000 frames give 1 hour with 92000
  // left over, which is 51 whole minutes, shown as 01:51.
  const int32_t hours = frames / 108000;
  const int32_t minutes = (frames - hours * 108000) / 1800;
  SetTime(text, hours, minutes);
}

void SetSecondsText(CMWindowText* text, int32_t frames) {
  if (!text) return;
  // The remainder is multiplied before it is divided, or it would always truncate to 0. 100 frames
  // are 3 seconds and 10 frames, and 10 * 100 / 30 = 33, shown as 03:33.
  SetTime(text, frames / 30, frames % 30 * 100 / 30);
}

bool ShowTelop(int32_t captionId, int32_t frames) {
  CMProcMng* procs = GetProcMng();
  if (!procs) return false;
  if (captionId != 0) {
    // A caption already showing is left as it is, even if captionId differs, and its fade is not
    // restarted.
    if (procs->GetCaption()) return true;
    if (!procs->ShowCaption(captionId)) return false;
    CMTelop* caption = procs->GetCaption();
    if (!caption) return false;
    caption->SetMode(0);
    caption->FadeIn(frames);
    return true;
  }
  CMTelop* caption = procs->GetCaption();
  if (!caption) return false;
  caption->FadeOut(frames);
  return true;
}

bool IsTelopFadeDone() {
  CMProcMng* procs = GetProcMng();
  CMTelop* caption = procs ? procs->GetCaption() : nullptr;
  // No caption counts as done, so code waiting for a fade to end is not held up when there is
  // nothing to fade.
  return !caption || caption->IsFadeDone();
}
