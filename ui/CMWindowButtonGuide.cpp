// The button guide's layout and icon choice, its registration, and the
// alternating prompt.
#include "ui/CMWindowButtonGuide.h"

#include <algorithm>

#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Shows a list of entry ids as icons with captions packed against a right edge, and blinks two
// picture parts in turn. SetEntries only stores the wanted list, whether called directly or
// through SetButtonGuide on the registered guide; nothing moves until the next Layout finds that
// it differs from the shown one. The icon children are made once and reused, waiting off screen
// while no entry needs them. The prompt pair shares nothing with the guide but the part table and
// runs from its own step counter.
constexpr int32_t kIconTable = 1;
constexpr int32_t kIconParts[CMWindowButtonGuide::kChildCount] = {19, 20, 21, 22, 23, 26};
constexpr int32_t kSmallFont = 2;
constexpr int32_t kGap = 10;  // between a text's right end and the next entry

CMWindowButtonGuide* g_registered = nullptr;

const uint16_t* GuideCaption(int32_t id) {
  static const uint16_t kEmpty[1] = {0};
  CMTextResource* text = GetTextResource();
  CMMessage* message = text ? text->GetMessage() : nullptr;
  return message ? message->GetMessage(CMMessageImp::kGroupButtonGuide, static_cast<uint32_t>(id)) : kEmpty;
}

}  // namespace

CMWindowButtonGuide::CMWindowButtonGuide() {
  rep_ = new CMWindowRep;
  for (int32_t i = 0; i < kChildCount; ++i) {
    CMWindowIconText* child = new CMWindowIconText;
    if (!child) continue;
    child->SetIcon(kIconTable, kIconParts[i]);
    child->SetFont(kSmallFont);
    child->SetPosition(kOffScreenX, 12);
    child->SetInheritColor(false);
    child->SetAlign(CMTextRep::kBottom);
    children_[i] = child;
    AddChild(child);
  }
}

CMWindowButtonGuide::~CMWindowButtonGuide() {
  // Clears the pointer only while it still names this guide, so deleting an older guide leaves a
  // later registration in place.
  if (g_registered == this) g_registered = nullptr;
}

void CMWindowButtonGuide::SetEntries(const int32_t* ids, int32_t count) {
  wantedCount_ = std::clamp(count, 0, kMaxEntries);
  for (int32_t i = 0; i < wantedCount_; ++i) wanted_[i] = ids[i];
}

bool CMWindowButtonGuide::IsDifferentEntries(const int32_t* ids, int32_t count) const {
  // Equal counts also bound the loop below: shownCount_ is at most kMaxEntries, so shown_ is not
  // read past its end.
  if (count != shownCount_) return true;
  for (int32_t i = 0; i < count; ++i)
    if (ids[i] != shown_[i]) return true;
  return false;
}

// The two main buttons change places between the Japanese, Chinese and
// Korean editions and the others.
int32_t CMWindowButtonGuide::ChildFor(int32_t id, int language) {
  const bool east = IsEastAsianLanguage(language);
  // Id 3 gives child 0 (icon 19) in the East Asian editions and child 1 (icon 20) in the others;
  // id 1 gives the reverse. Ids 0 and 3 to 9 share one child, so one list can show just one of
  // them.
  const int32_t confirm = east ? 0 : 1, cancel = east ? 1 : 0;  // icons 19 and 20
  if (id < 0 || id > kMaxEntryId) return -1;
  if (id == 0 || (id >= 3 && id <= 9)) return confirm;
  if (id == 1 || id == 10) return cancel;
  if (id == 2 || id == 11 || id == 12) return 3;
  if (id == 13 || id == 14) return 2;
  return id == 15 ? 4 : 5;
}

void CMWindowButtonGuide::Layout() {
  // Only the ids are compared, so a change of language alone does not lay the row out again.
  if (IsDifferentEntries(wanted_, wantedCount_)) {
    shownCount_ = wantedCount_;
    std::copy(wanted_, wanted_ + wantedCount_, shown_);
    for (CMWindowIconText* child : children_)
      if (child) child->SetPosition(kOffScreenX, 12);
    const int language = UiLanguage();
    const int32_t y = IsEastAsianLanguage(language) ? 12 : 6;
    // Right to left from the last entry; the icon sits 2 pixels left of its
    // text, so 8 pixels separate an icon from the previous entry's text.
    float x = static_cast<float>(kRightEdge);
    for (int32_t i = shownCount_ - 1; i >= 0; --i) {
      CMWindowIconText* child = GetChild(ChildFor(shown_[i], language));
      if (!child) continue;
      child->SetText(GuideCaption(shown_[i]));
      // The caption must be set first, as its width decides the step. With a text 40 wide and an
      // icon 24 wide, the last entry's text starts at 484 - 50 = 434 and the next entry counts
      // from 410.
      x -= child->GetTextWidth() + static_cast<float>(kGap);
      child->SetPosition(static_cast<int32_t>(x), y);
      x -= child->GetIconWidth();
    }
  }
  Update();
}

void RegisterButtonGuide(CMWindowButtonGuide* guide) { g_registered = guide; }
CMWindowButtonGuide* GetRegisteredButtonGuide() { return g_registered; }

void SetButtonGuide(int32_t e0, int32_t e1, int32_t e2, int32_t e3) {
  if (!g_registered) return;
  const int32_t ids[4] = {e0, e1, e2, e3};
  int32_t count = 0;
  while (count < 4 && ids[count] != -1) ++count;
  g_registered->SetEntries(ids, count);
}

CMWindowPromptPair::CMWindowPromptPair() {
  rep_ = new CMWindowRep;
  const bool east = IsEastAsianLanguage(UiLanguage());
  first_ = new CMWindowPart;
  second_ = new CMWindowPart;
  if (first_) {
    first_->SetPart(kIconTable, 24);
    first_->SetPosition(east ? 14 : -36, 4);
    first_->SetVisible(false);
    AddChild(first_);
  }
  if (second_) {
    second_->SetPart(kIconTable, 25);
    second_->SetPosition(east ? 20 : -9, east ? 5 : 4);
    second_->SetVisible(false);
    AddChild(second_);
  }
}

void CMWindowPromptPair::Update() {
  ++counter_;
  // The counter is raised before this test, so step 0 is never seen and the second part comes
  // first: it shows at step 64 and hides at 112, then the first shows at 128 and hides at 176.
  if (counter_ % 16 == 0) {
    switch ((counter_ / 16) % 8) {
      case 0:
        if (first_) first_->SetVisible(true);
        break;
      case 3:
        if (first_) first_->SetVisible(false);
        break;
      case 4:
        if (second_) second_->SetVisible(true);
        break;
      case 7:
        if (second_) second_->SetVisible(false);
        break;
      default:
        break;
    }
  }
  CMWindow::Update();
}
