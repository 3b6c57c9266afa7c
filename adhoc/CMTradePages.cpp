/*
 * Runs the menu pages of a technique trade between two linked players: the player's list, the own
 * and peer offers, two small choice pages and a message line. Creating the list page begins the
 * exchange, and the pages then share the trade offers, the TradeExchange object and the technique
 * menu's selection. Mode() drives them: offers are edited in 31, the peer's offers appear from 32,
 * and agreement is asked in 33. A page that changes an offer posts a request to another, which
 * rebuilds its rows in its next Update. Destroying the confirm page finishes an exchange still
 * active and frees the offers.
 */
#include "adhoc/CMTradePages.h"

#include <algorithm>

#include "adhoc/AdhocPages_local.h"
#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/NetNotice.h"
#include "adhoc/TradeExchange.h"
#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "iface/CMSoundMng.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPageTable.h"
#include "menu/CMTechniqueMenu.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "rules/CMVersusRecords.h"
#include "rules/TechniqueTable.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

enum : int32_t { kSeMove = 367, kSeAccept = 369, kSeQuit = 370, kSeRefuse = 372, kSeSwitch = 375 };
// The same numbers serve as keys in the page table, as focus targets and as request ids, so they
// must match those in RegisterTradePages.
enum : int32_t { kPageList = 35, kPageOwn = 36, kPagePeer = 37, kPageMenu = 38, kPageConfirm = 39, kPageMessage = 40 };

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
// The same white at half opacity, for rows that are listed but cannot be used now.
constexpr uint8_t kDim[4] = {255, 255, 255, 128};
const float kBright[3] = {0, 0, 0.5f};
const float kRedTint[3] = {0.5f, 0, 0};
const float kBlack[3] = {0, 0, 0};

using namespace adhocpages;

// True once another menu group has been asked for. Every Update here then returns at once, so no
// input is read during the change, and Fade drops to its half value.
bool Closing() { return CMMenuMng::GetRequestedGroup() != CMMenuMng::GetCurrentGroup(); }

// Moving the focus alone would leave stale rows. The posted request makes pages 35 to 37 rebuild
// their lists when their Update next takes it.
void Go(int32_t page) {
  CMMenuMng::MoveFocus(page);
  CMMenuMng::PostRequest(page);
}

void Quit() {
  GetTradeExchange().Quit();
  PlaySoundEffect(kSeQuit);
}

// A row label: message (29, 2) with the technique's school number.
void SchoolLabel(CMWindowText* t, int32_t id, bool dim) {
  // The text can be null when the page's widgets were not made, so the label is then skipped.
  if (!t) return;
  CMMessageArg arg;
  arg.Init(), arg.SetNumber(GetTechniqueSchoolIndex(id) + 1, 2);
  SetFormattedMessageText(t, 29, 2, &arg, 1);
  t->SetColor(dim ? kDim : kWhite);
  t->SetVisible(true);
}

// Clamped to 0..4 because the result indexes the per-element counts without a further check.
int32_t Element(int32_t id) { return std::clamp(GetTechniqueElement(id), 0, 4); }

// Common fade for the list, offer and choice pages. The bright picture offset and tint apply only
// with style -1 and a bright page; otherwise the dim offset and a black tint are used. The last
// value is 1.0 for a bright page and 0.5 for a dim one or while the group is closing.
void Fade(CMMenuPage* page, CMMenuPanel* panel, bool visible, bool bright, int32_t style, int32_t offBright,
          const float* tintBright, int32_t offDim) {
  int32_t offset = offDim;
  const float* tint = kBlack;
  if (style == -1 && bright) offset = offBright, tint = tintBright;
  CMMenuPage::UpdateFade(page, page->Root(), panel, visible, offset, 1, tint, bright && !Closing() ? 1.0f : 0.5f);
}

}  // namespace

// Pages 36 and 37 share one class and so do 38 and 39; the constructor flag picks the peer's side
// or the yes/no question.
void RegisterTradePages() {
  SetMenuPageMaker(35, []() -> CMMenuPage* { return new CMTradeListPage; });
  SetMenuPageMaker(36, []() -> CMMenuPage* { return new CMTradeOfferPage(false); });
  SetMenuPageMaker(37, []() -> CMMenuPage* { return new CMTradeOfferPage(true); });
  SetMenuPageMaker(38, []() -> CMMenuPage* { return new CMTradeChoicePage(false); });
  SetMenuPageMaker(39, []() -> CMMenuPage* { return new CMTradeChoicePage(true); });
  SetMenuPageMaker(40, []() -> CMMenuPage* { return new CMTradeMessagePage; });
}

// Width and height are fixed here rather than taken from Layout. A bar width of 0 gives a panel
// without a cursor bar, as the message page wants.
CMTradePanel::CMTradePanel(float depth, float width, float height, float barWidth, float barX, float barY)
    : CMFrameTabPanel(depth, kBlue), width_(width), height_(height), barWidth_(barWidth), barX_(barX), barY_(barY) {
  CreateMenuWinBar(&bar_, 2, depth - 1);
}
CMTradePanel::~CMTradePanel() { ReleaseMenuWinBar(&bar_); }
// A cursor at or past the row count means no row is marked; callers pass 254 or 255 for that.
// Setting the cursor also restarts the pulse counter at 32.
void CMTradePanel::SetCursor(int32_t cursor, int32_t rows) { cursor_ = cursor, rows_ = rows, counter_ = 32; }
void CMTradePanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, width_, height_);
  // Rows are 18 high, the same pitch as the text rows, so bar and text stay aligned: with barY 7
  // and cursor 2 the bar is at y + 7 + 36 = y + 43.
  if (cursor_ < rows_) LayoutMenuWinBar(&bar_, x + barX_, y + barY_ + 18.0f * static_cast<float>(cursor_), barWidth_, 18);
  ++counter_;
}
void CMTradePanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  ShowMenuWinBar(&bar_, visible && cursor_ < rows_ && barWidth_ > 0, pictureOffset, layer);
}
void CMTradePanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  // The bar pulses at up to four fifths of the panel's alpha, so it fades together with the frame.
  const float alpha = cursor_ < rows_ ? a * 0.8f * menusprites::Pulse(counter_) : a * 0.8f;
  SetMenuWinBarColour(&bar_, 1, 1, 1, alpha);
}

// Page 35.
CMTradeListPage::CMTradeListPage() {
  GetTradeExchange().Begin();
  // The stick is watched for the whole exchange.
  GetMStickWatch()->Start();
  // One root, one title at widget 1, then the rows from widget 2. Row() relies on that start
  // index.
  MakeRoot(2 + kRows);
  CMWindow* root = Root();
  RequestMove(128, 64);
  widgets[1] = AddText(root, 127, 0, 6, -15);
  for (int32_t i = 0; i < kRows; ++i) widgets[2 + i] = AddText(root, 29, 2, 34, 7 + 18 * i);
  if (root) root->SetVisible(false);
  const float width = Narrow() ? 110.0f : 140.0f;
  panel = new CMTradePanel(90, width, 144, width - 12, 4, 7);
  BuildList();
  // Needs BuildList first, since Current() reads the entries. The panel must likewise exist before
  // Refresh, which sets its cursor.
  techmenu::State().sel.listTechnique = Current() ? Current()->id : techmenu::kNone;
  Refresh();
}

CMWindowText* CMTradeListPage::Row(int32_t i) const {
  return TextInRun(this, 2, i, kRows);
}
// Null when the list is empty or the entry under the cursor has id 0, so callers must test the
// result.
const TechniqueListEntry* CMTradeListPage::Current() const {
  return cursor < count && entries[cursor].id != 0 ? &entries[cursor] : nullptr;
}

// Rebuilds the entries and the two per-element counts from the present offers. It must run again
// after each change of the own offers, or the free counts and the dimming go stale.
void CMTradeListPage::BuildList() {
  count = BuildTechniqueList(entries, 255, 255, false);
  const TradeExchange& ex = GetTradeExchange();
  std::fill(std::begin(ownedByElement), std::end(ownedByElement), 0);
  for (int32_t i = 0; i < count; ++i) {
    TechniqueListEntry& e = entries[i];
    if (e.id == 0) continue;
    const int32_t offered = ex.OwnOffersOf(e.id);
    // Copies already offered no longer count as free: with 3 free and 1 offered, 2 remain. The
    // floor at 0 keeps the value from wrapping in the byte.
    e.free = static_cast<uint8_t>(std::max(0, e.free - offered));
    const int32_t el = Element(e.id);
    // Summed over all techniques of the element and capped at 255, since the counter is a byte.
    ownedByElement[el] = static_cast<uint8_t>(std::min(255, ownedByElement[el] + e.owned));
  }
  // The kept count starts as the owned count and loses one for each own offer. With 5 owned in an
  // element and 2 of them offered, 3 are kept.
  std::copy(std::begin(ownedByElement), std::end(ownedByElement), std::begin(keptByElement));
  for (int k = 0; k < 3; ++k)
    if (const int32_t id = GetTradeOffer(0, k)) {
      uint8_t& kept = keptByElement[Element(id)];
      if (kept > 0) --kept;
    }
  // The list may have become shorter, so the cursor is pulled back to the last entry, or to 0 when
  // the list is empty.
  if (cursor >= count) cursor = static_cast<uint8_t>(count > 0 ? count - 1 : 0);
}

// Tries to offer the technique under the cursor and returns the sound to play. Clearing the timer
// first drops the time left from an earlier refusal message; a new refusal sets it to 90 again.
int32_t CMTradeListPage::Choose() {
  TradeExchange& ex = GetTradeExchange();
  ex.SetTradeTimer(0);
  const TechniqueListEntry* e = Current();
  if (!e) return kSeRefuse;
  if (e->free == 0) {
    // The message of step 2 appears only if copies sit in chains. When the free count is 0 merely
    // because of offers, the refusal sound is the only answer.
    if (techmenu::InChains(e->id) > 0) ex.SetTradeStep(2, true), ex.SetTradeTimer(90);
    return kSeRefuse;
  }
  // Each element keeps two copies: the one offered may not leave it fewer.
  if (keptByElement[Element(e->id)] < 2) {
    ex.SetTradeStep(3, true), ex.SetTradeTimer(90);
    return kSeRefuse;
  }
  if (!AddTradeOffer(0, e->id)) return kSeRefuse;
  // The new offer lowers this entry's free count and its element's kept count, so the rows may
  // turn dim at once. The posted request then brings page 36 up to date.
  BuildList();
  Refresh();
  CMMenuMng::PostRequest(kPageOwn);
  return kSeAccept;
}

void CMTradeListPage::Refresh() {
  // Rounds down to the first entry of the cursor's page. If kRows were 7, cursor 9 would show
  // entries 7 to 13 with the bar on row 2.
  const int32_t first = cursor / kRows * kRows;
  for (int32_t i = 0; i < kRows; ++i) {
    const int32_t k = first + i;
    if (k < count && entries[k].id != 0) {
      // Dimmed by the same two tests that make Choose refuse: no free copy, or too few kept in the
      // element.
      const bool dim = entries[k].free == 0 || keptByElement[Element(entries[k].id)] < 2;
      SchoolLabel(Row(i), entries[k].id, dim);
    } else {
      SetShown(Row(i), false);
    }
  }
  panel->SetCursor(cursor % kRows, kRows);
}

void CMTradeListPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (Closing()) return;
  // Taken even without focus, so removing an offer on page 36 updates this list while that page
  // keeps the focus.
  if (CMMenuMng::TakeRequest(kPageList)) BuildList(), Refresh();
  const bool focused = CMMenuMng::IsFocused(kPageList);
  if (focused && CMAdhocLink::IsConnected()) SetButtonGuide(16, 3, 1, -1);
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
  TradeExchange& ex = GetTradeExchange();
  // Runs before the focus test, so the link and the stick are watched while any of the trade pages
  // has the focus. A false result ends this frame's work before input.
  if (!ex.WatchFrame(TradeLinkLost(CMAdhoc::Get()), !StickInserted())) return;
  if (!focused || !TakesInput()) return;
  if (pressed & kPadStart) {
    Quit();
  } else if (pressed & kPadCancel) {
    Go(kPageOwn);
    ex.SetTradeTimer(0);
    PlaySoundEffect(kSeSwitch);
  } else if (pressed & kPadConfirm) {
    PlaySoundEffect(Choose());
  } else if (repeat & (kPadUp | kPadDown)) {
    const int32_t step = repeat & kPadUp ? -1 : 1;
    // Computed as a signed 32-bit value, so that stepping up from 0 gives -1 and is refused
    // instead of wrapping in the byte cursor.
    const int32_t next = cursor + step;
    if (next < 0 || next >= count) {
      PlaySoundEffect(kSeRefuse);
    } else {
      cursor = static_cast<uint8_t>(next);
      techmenu::State().sel.listTechnique = Current() ? Current()->id : techmenu::kNone;
      techmenu::State().previewDirty |= 4;
      Refresh();
      PlaySoundEffect(kSeMove);
    }
  }
}

void CMTradeListPage::Show(uint8_t, int32_t style) {
  // The list shows only while focused in mode 31. The confirm page uses the same place, 128, 64,
  // but shows only in mode 33, so the two do not want to be visible together.
  const bool focused = CMMenuMng::IsFocused(kPageList);
  Fade(this, panel, Mode() == 31 && focused, focused, style, 3, kBright, 2);
}

// Pages 36 and 37.
CMTradeOfferPage::CMTradeOfferPage(bool isPeer) : peer(isPeer) {
  RequestMove(6, peer ? 152 : 64);
  BuildList();
  MakeRoot(5);
  CMWindow* root = Root();
  widgets[1] = AddText(root, 127, peer ? 2 : 1, 6, -15);
  for (int32_t i = 0; i < 3; ++i) widgets[2 + i] = AddText(root, 29, 2, 34, 7 + 18 * i);
  if (root) root->SetVisible(false);
  panel = new CMTradePanel(90, 110, 66, 98, 4, 7);
  panel->SetCursor(peer ? 255 : 0, 3);
  // Clears the selection left by the list page and marks the preview for redrawing. Refresh, run
  // last, selects a technique again only if this page has the focus.
  techmenu::State().sel.listTechnique = techmenu::kNone;
  techmenu::State().sel.previewChain = 0;
  techmenu::State().previewDirty |= 4;
  Refresh();
}
CMWindowText* CMTradeOfferPage::Row(int32_t i) const {
  return TextInRun(this, 2, i, 3);
}

void CMTradeOfferPage::BuildList() {
  count = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t id = GetTradeOffer(peer ? 1 : 0, k);
    if (id == 0) continue;
    // This is the local player's count on both sides. On the peer's page it tells how many copies
    // of the offered technique the player already has.
    const int32_t owned = techmenu::Owned(id);
    if (!peer && owned < 1) continue;  // an offer no longer owned is not listed
    // Copies in chains are not free: 3 owned with 1 in chains leaves 2. A row with none free is
    // drawn dim.
    const int32_t free = std::max(0, owned - techmenu::InChains(id));
    entries[count++] = {static_cast<uint8_t>(id), static_cast<uint8_t>(std::min(owned, 255)),
                        static_cast<uint8_t>(std::min(free, 255))};
  }
  // Only the peer's cursor is held to the listed entries. The own cursor may rest on any of the
  // three rows, so that an empty one can be chosen to fetch a technique.
  if (peer && count > 0 && cursor >= count) cursor = static_cast<uint8_t>(count - 1);
}

void CMTradeOfferPage::Refresh() {
  for (int32_t i = 0; i < 3; ++i) {
    if (i < count) SchoolLabel(Row(i), entries[i].id, entries[i].free == 0);
    else SetShown(Row(i), false);
  }
  const bool focused = CMMenuMng::IsFocused(peer ? kPagePeer : kPageOwn);
  // Without focus the cursor value lies past the three rows, which hides the bar while the page
  // stays visible.
  panel->SetCursor(focused ? cursor : 254, 3);
  // Written only with focus, because the pages share this field and an unfocused one would
  // overwrite the other's selection.
  if (focused) techmenu::State().sel.listTechnique = cursor < count ? entries[cursor].id : techmenu::kNone;
}

void CMTradeOfferPage::Input(uint16_t pressed, uint16_t repeat) {
  const int32_t mode = Mode();
  if (pressed & kPadStart) return Quit();
  if (pressed & (kPadL | kPadR)) {
    // L and R switch between the offers and the question in mode 33; the confirm page has the
    // matching step back. In other modes the own page answers with the refusal sound and the
    // peer's page stays silent.
    if (mode == 33) Go(kPageConfirm), PlaySoundEffect(kSeSwitch);
    else if (!peer) PlaySoundEffect(kSeRefuse);
    return;
  }
  if (!peer && (pressed & kPadConfirm)) {
    // Offers can be changed only in mode 31; later modes refuse, so what was declared ready stays
    // as it is.
    if (mode != 31) return PlaySoundEffect(kSeRefuse);
    // If an offer was removed, both lists are rebuilt and the cursor returns to the top. If there
    // was nothing to remove, the focus goes to the technique list so that one can be picked.
    if (RemoveTradeOffer(0, cursor)) {
      BuildList();
      CMMenuMng::PostRequest(kPageList);
      cursor = 0;
      Refresh();
      PlaySoundEffect(kSeAccept);
    } else {
      Go(kPageList);
      PlaySoundEffect(kSeSwitch);
    }
    return;
  }
  if (peer && (pressed & kPadSquare)) return CMMenuMng::PostRequest(kPagePeer);
  if (repeat & kPadUp) {
    if (cursor > 0) {
      --cursor, Refresh(), PlaySoundEffect(kSeMove);
    } else if (peer && (mode == 32 || mode == 33)) {
      // Up from the first peer row leads back to the own offers, the reverse of Down from the
      // third own row in modes 32 and 33.
      Go(kPageOwn), PlaySoundEffect(kSeMove);
    } else {
      PlaySoundEffect(kSeRefuse);
    }
  } else if (repeat & kPadDown) {
    if (peer) {
      if (cursor + 1 < count) ++cursor, Refresh(), PlaySoundEffect(kSeMove);
      else PlaySoundEffect(kSeRefuse);
    } else if (cursor < 2) {
      ++cursor, Refresh(), PlaySoundEffect(kSeMove);
    } else if (mode == 31) {
      // Below the third own row lies the menu page in mode 31, and the peer's offers in 32 and 33.
      Go(kPageMenu), PlaySoundEffect(kSeMove);
    } else if (mode == 32 || mode == 33) {
      Go(kPagePeer), PlaySoundEffect(kSeMove);
    } else {
      PlaySoundEffect(kSeRefuse);
    }
  }
}

void CMTradeOfferPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (Closing()) return;
  const int32_t id = peer ? kPagePeer : kPageOwn;
  if (CMMenuMng::TakeRequest(id)) BuildList(), Refresh();
  const bool focused = CMMenuMng::IsFocused(id);
  const int32_t mode = Mode();
  if (focused && !peer && CMAdhocLink::IsConnected()) {
    // Modes 34 to 42 set no guide here. In the editing modes the second entry depends on whether
    // the cursor is on a listed offer or on an empty row.
    if (mode == 33) SetButtonGuide(15, 16, -1, -1);
    else if (mode == 32) SetButtonGuide(16, -1, -1, -1);
    else if (mode < 34 || mode > 42) SetButtonGuide(16, cursor < count ? 5 : 3, -1, -1);
  }
  // With the peer's first slot empty there is nothing to stand on, so the focus goes back to the
  // own page.
  if (peer && focused && (mode == 32 || mode == 33) && GetTradeOffer(1, 0) == 0) {
    Go(kPageOwn);
    // The local focused flag was read before the move and is still true, so the buttons must be
    // dropped or Input would act on them for the page just left.
    pressed = repeat = 0;
  }
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
  if (focused && TakesInput()) Input(pressed, repeat);
}

void CMTradeOfferPage::Show(uint8_t, int32_t style) {
  const int32_t mode = Mode();
  const bool focused = CMMenuMng::IsFocused(peer ? kPagePeer : kPageOwn);
  // The own offers show from mode 31 and the peer's from 32; both stay until 38.
  const bool visible = peer ? mode >= 32 && mode <= 38 : mode >= 31 && mode <= 38;
  // Both sides are bright together in 36 to 38. The own page also stays bright in 31 while the
  // menu below it has the focus, so the two read as one column.
  const bool bright = focused || (mode >= 36 && mode <= 38) || (!peer && mode == 31 && CMMenuMng::IsFocused(kPageMenu));
  if (peer) Fade(this, panel, visible, bright, style, 5, kRedTint, 4);
  else Fade(this, panel, visible, bright, style, 3, kBright, 2);
}

// Pages 38 and 39.
CMTradeChoicePage::CMTradeChoicePage(bool isConfirm) : confirm(isConfirm) {
  RequestMove(confirm ? 128 : 6, confirm ? 64 : 160);
  MakeRoot(3);
  CMWindow* root = Root();
  widgets[1] = AddText(root, 126, confirm ? 2 : 0, 14, 6);
  widgets[2] = AddText(root, 126, confirm ? 3 : 1, 14, 24);
  if (root) root->SetVisible(false);
  const float width = confirm && !Narrow() ? 150.0f : 110.0f;
  // Two rows of 18 fit the height of 45, and the bar starts at 5, one above the first text at 6.
  panel = new CMTradePanel(90, width, 45, width - 12, 4, 5);
  panel->SetCursor(255, 2);
}
CMTradeChoicePage::~CMTradeChoicePage() {
  if (confirm) {
    // The group ends here: the outcome is recorded, the offers go and the
    // power lock held since the transfer is released.
    if (GetTradeExchange().Active()) GetTradeExchange().Finish();
    FreeTradeOffers();
    SetPowerLock(true);
  }
}

void CMTradeChoicePage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (Closing()) return;
  const int32_t id = confirm ? kPageConfirm : kPageMenu;
  const bool focused = CMMenuMng::IsFocused(id);
  const int32_t mode = Mode();
  const bool connected = CMAdhocLink::IsConnected();
  TradeExchange& ex = GetTradeExchange();
  // The usual condition for input, narrowed further below by mode and link. These pages have no
  // technique rows, so while focused they also clear the shared selection and have the preview
  // redrawn.
  bool input = focused && TakesInput();
  if (focused && techmenu::State().sel.listTechnique != techmenu::kNone)
    techmenu::State().sel.listTechnique = techmenu::kNone, techmenu::State().previewDirty |= 4;
  if (confirm) {
    if (focused && connected)
      SetButtonGuide(16, mode == 33 ? 0 : mode < 33 || mode > 42 ? 3 : -1, mode == 33 ? 0 : -1, -1);
    // Runs without regard to focus, for as long as the link holds in these modes.
    if (connected && mode >= 34 && mode <= 38) {
      const CMMenuPage* message = CMMenuPage::Find(kPageMessage);
      // Told whether the message page is out of the way: either it does not exist, or it is
      // neither shown nor fading in.
      ex.ConfirmPageFrame(!message || (message->shown == 0 && message->target == 0));
    }
    // In 34 START still quits while the page fades out; from 35 on nothing.
    if (!connected || (mode != 33 && mode != 34)) input = false;
    // TakesInput is deliberately left out here. Confirm still has no effect in this mode, because
    // Agree is called only in 33.
    if (mode == 34 && connected) input = focused;
  } else {
    if (focused && connected) SetButtonGuide(16, 0, -1, -1);
    if (mode != 31) input = false;
  }
  if (input) {
    if (pressed & kPadStart) {
      Quit();
    } else if (pressed & kPadConfirm) {
      if (!confirm && cursor == 0) {
        // Row 0 of the menu declares the player ready; the sound tells whether the exchange
        // accepted it.
        PlaySoundEffect(ex.DeclareReady() ? kSeAccept : kSeRefuse);
      } else if (!confirm) {
        // Row 1 leaves the trade. As soon as the requested group differs from the current one,
        // Closing() stops the Updates of all these pages.
        CMMenuMng::RequestGroup(0);
        CMAdhocLink::Disconnect();
        CMMenuMng::ClearFlags(76);
        PlaySoundEffect(kSeAccept);
      } else if (mode == 33) {
        // Row 0 answers yes and row 1 no; the accept sound plays for both.
        ex.Agree(cursor == 0);
        PlaySoundEffect(kSeAccept);
      }
    } else if (confirm && (pressed & (kPadL | kPadR))) {
      if (mode == 33) Go(kPageOwn), PlaySoundEffect(kSeSwitch);
      else if (pressed & kPadR) PlaySoundEffect(kSeSwitch);
    } else if (repeat & kPadUp) {
      if (cursor > 0) --cursor, PlaySoundEffect(kSeMove);
      else if (!confirm) Go(kPageOwn), PlaySoundEffect(kSeMove);
      else PlaySoundEffect(kSeRefuse);
    } else if (repeat & kPadDown) {
      if (cursor < 1) ++cursor, PlaySoundEffect(kSeMove);
      else PlaySoundEffect(kSeRefuse);
    }
  }
  panel->SetCursor(focused ? cursor : 254, 2);
  entryState = 0;
  ApplyMove();
  LayoutPanelAtRoot(panel, 90);
}

void CMTradeChoicePage::Show(uint8_t, int32_t style) {
  const int32_t mode = Mode();
  const bool focused = CMMenuMng::IsFocused(confirm ? kPageConfirm : kPageMenu);
  const bool visible = confirm ? mode == 33 : mode == 31;
  // The menu is lit along with the own offers above it, the counterpart of the rule in
  // CMTradeOfferPage::Show.
  const bool bright = focused || (!confirm && CMMenuMng::IsFocused(kPageOwn));
  Fade(this, panel, visible, bright, style, 3, kBright, 2);
}

// Page 40.
CMTradeMessagePage::CMTradeMessagePage() {
  TradeExchange& ex = GetTradeExchange();
  const float w = Narrow() ? 240.0f : 312.0f;
  panel = new CMTradePanel(90, w + 80, 32, 0, 0, 0);
  MakeRoot(5);
  CMWindow* root = Root();
  for (int32_t i = 0; i < 4; ++i) {
    widgets[1 + i] = AddText(root, 128, 0, 14, 6 + 16 * i);
    if (i > 0) SetShown(widgets[1 + i], false);
  }
  if (root) root->SetVisible(false);
  // Centres a width of w on x 200, or on 240 when narrow: 200 - 312 / 2 = 44, and 240 - 240 / 2 =
  // 120.
  targetX = static_cast<int32_t>((Narrow() ? 240.0f : 200.0f) - w / 2);
  RequestMove(targetX, 126);
  ex.SetTradeStep(0, true);
  ex.SetTradeTimer(0);
  // Takes the change mark that setting step 0 may have left, so the first Update does not lay out
  // texts for it.
  ex.TakeStepChanged();
  slide = 0;
}
CMTradeMessagePage::~CMTradeMessagePage() {
  TradeExchange& ex = GetTradeExchange();
  // Leaves step, timer and change mark cleared, so that no message carries over once the page is
  // gone.
  ex.SetTradeStep(0, true), ex.SetTradeTimer(0), ex.TakeStepChanged();
}
CMWindowText* CMTradeMessagePage::Line(int32_t i) const {
  return TextInRun(this, 1, i, 4);
}

// Lays out the text and frame for the current step. The step is also the message number within
// group 128.
void CMTradeMessagePage::SetStepTexts() {
  const int32_t step = GetTradeExchange().GetTradeStep();
  const float w = Narrow() ? 240.0f : 312.0f;
  SetMessageText(Line(0), 128, step);
  for (int32_t i = 1; i < 4; ++i) SetShown(Line(i), false);
  targetX = static_cast<int32_t>((Narrow() ? 240.0f : 200.0f) - w / 2);
  targetY = step <= 1 || step == 4 ? 224 : 216;
  if (step == 5) {
    // Step 5 is the only one with four lines: message 5 on the first, then 6, 7 and 8 below it, in
    // a taller frame placed higher up.
    for (int32_t i = 1; i < 4; ++i) SetMessageText(Line(i), 128, 5 + i), SetShown(Line(i), true);
    targetX = 144, targetY = 72;
    panel->SetSize(w, Narrow() ? 80 : 128);
  } else {
    panel->SetSize(w + 80, 32);
  }
  panel->SetCursor(255, 0);
  // The shift made for a network notice starts over with each new text; Update builds it up again
  // if a notice is still showing.
  slide = 0;
}

void CMTradeMessagePage::Update(uint16_t, uint16_t, uint16_t) {
  if (Closing()) return;
  TradeExchange& ex = GetTradeExchange();
  entryState = 0;
  // Texts are set before the exchange gets its frame, so a step that changes during
  // MessagePageFrame is laid out in the next Update.
  if (ex.TakeStepChanged()) SetStepTexts();
  ex.MessagePageFrame(FullyHidden());
  // Out of the notice's way: an eighth of the distance a frame, the last
  // ten pixels at once.
  if (GetNetNotices().Showing()) {
    const int32_t d = (80 - slide) / 8;
    slide = d < 10 ? 80 : slide + d;
  }
  if (CMWindow* root = Root()) {
    root->SetPosition(targetX, targetY + slide);
    root->SetWidth(0), root->SetHeight(0);
    // The panel takes its place from the root after the move, so frame and texts shift together.
    panel->Layout(root->GetX(), root->GetY(), 90);
  }
}

void CMTradeMessagePage::Show(uint8_t visible, int32_t style) {
  TradeExchange& ex = GetTradeExchange();
  const bool bright = CMMenuMng::IsFocused(kPageMessage);
  // MessageShowFrame stands first so that it runs on every Show; after the && it would be skipped
  // whenever the page is not visible.
  const bool on = ex.MessageShowFrame() && visible;
  const int32_t offset = ex.GetTradeStep() == 1 ? 5 : 3;
  const float* tint = style == -1 && bright ? kBright : kBlack;
  const int32_t pic = style == -1 && bright ? offset : 2;
  // A result of -1 while the message is wanted sets the texts again, so they match the current
  // step even if no change was marked.
  if (CMMenuPage::UpdateFade(this, Root(), panel, on, pic, 1, tint, bright && !Closing() ? 1.0f : 0.5f) == -1 && on)
    SetStepTexts();
}
