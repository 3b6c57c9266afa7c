/*
 * Runs the menu pages that bring two consoles together over the ad-hoc link, plus the page that
 * shows network notices. Building page 31 starts the link; pages 31 to 34 then poll the session's
 * state in Update, turn it into a display mode of their own, and swap texts when that mode
 * changes, so the session is what keeps them in step. Page 32 takes confirm and the directions to
 * host, scan, join or answer, while page 31 takes cancel and Start to back out. Once a fresh
 * record from the peer arrives, page 31 requests the next menu group. Show fades each page's root
 * and panel together.
 */
#include "adhoc/CMConnectPages.h"

#include <cstring>

#include "adhoc/AdhocPages_local.h"
#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMTradePages.h"
#include "adhoc/CMVersusPages.h"
#include "adhoc/NetNotice.h"
#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "flow/CMMenuLinks.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPageTable.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMVersusRecords.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kGrey[4] = {128, 128, 128, 255};
constexpr uint8_t kYellow[4] = {230, 250, 0, 255};
constexpr uint8_t kOrange[4] = {250, 230, 0, 255};

using namespace adhocpages;

void Colour(CMWindowText* t, const uint8_t* c) {
  if (t) t->SetColor(c);
}

// The group name and its number in the scan list, as "%s" arguments take it.
struct GroupArgs {
  // Nine bytes for an eight-byte name: the copy fills at most eight, so the last stays zero and
  // ends the string.
  char name[9] = {};
  CMMessageArg args[2];
  // The number is the scan index plus one, so entry 0 reads as 1; without a group name it is 0.
  // Messages that want only the name are given &args[1] with a count of 1, so the order of the two
  // arguments matters.
  GroupArgs() {
    const char* g = CMAdhoc::GetGroupName();
    if (g) std::memcpy(name, g, 8);
    args[0].Init(), args[0].SetNumber(g ? CMAdhoc::FindScanEntry(name) + 1 : 0, 0);
    args[1].Init(), args[1].SetString(name);
  }
};

// The other player's name and level from the versus profile.
struct PlayerArgs {
  // The copy takes 32 bytes, which is 16 units, and leaves the seventeenth as the terminating
  // zero.
  uint16_t name[17] = {};
  CMMessageArg args[2];
  PlayerArgs() {
    if (const uint16_t* n = GetVersusProfileName()) std::memcpy(name, n, 32);
    args[0].Init(), args[0].SetText(name);
    args[1].Init(), args[1].SetNumber(GetVersusProfileValue(), 0);
  }
};

// Page 31 stands for the whole set: pages 32 to 34 test its focus, not their own, before they take
// input, change text or show.
bool Focused31() { return CMMenuMng::IsFocused(31); }

const float kEntryColour[3] = {0.125f, 0.125f, 0.5f};
const float kGreyColour[3] = {0.5f, 0.5f, 0.5f};
const float kNoticeColour[3] = {0.8f, 0.8f, 1.0f};

}  // namespace

namespace connect {
// Message groups come in two parallel sets of twelve, one for each kind of session. With k from 0
// to 11 the plain set is 102 to 113 and the exchange set 114 to 125, so k = 10 gives 112 or 124. A
// k of 12 would run from the first set into the second.
int32_t Group(int32_t k) { return (CMMenuMng::TestFlags(kMenuFlagExchange) ? 114 : 102) + k; }
}  // namespace connect

// Only makers are registered here; no page is built until one is called. That matters for page 31,
// whose constructor starts the link. Each call returns a new page that the caller takes over.
void RegisterAdhocPages() {
  SetMenuPageMaker(31, []() -> CMMenuPage* { return new CMConnectEntryPage; });
  SetMenuPageMaker(32, []() -> CMMenuPage* { return new CMConnectListPage; });
  SetMenuPageMaker(33, []() -> CMMenuPage* { return new CMConnectGuidePage; });
  SetMenuPageMaker(34, []() -> CMMenuPage* { return new CMConnectStatusPage; });
  SetMenuPageMaker(41, []() -> CMMenuPage* { return new CMNetNoticePage; });
  RegisterVersusPages();
  RegisterTradePages();
}

// Page 31.
CMConnectEntryPanel::CMConnectEntryPanel(float depth) : CMFrameTabPanel(depth, kBlue, depth) {
  CreateMenuWinBar(&bar_, 2, depth - 1);
}
CMConnectEntryPanel::~CMConnectEntryPanel() { ReleaseMenuWinBar(&bar_); }
// Mode 0 needs room for the name line only (32 high), mode 1 also for the caption and group name
// at 40 and 56 (80 high). In any other mode the frame keeps its last size. The bar lies at y + 32,
// between the two parts.
void CMConnectEntryPanel::Layout(float x, float y, float) {
  LayoutMenuWinTab(&tab_, x, y - 17, 160, 17);
  if (mode_ == 0 || mode_ == 1) LayoutMenuWinFrame(&frame_, x, y, 200, mode_ == 0 ? 32 : 80);
  LayoutMenuWinBar(&bar_, x + 2, y + 32, 192, 0);
  ++counter_;
}
// The dividing bar needs the host test as well as mode 1, because the lines below it belong to the
// host's view.
void CMConnectEntryPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  CMFrameTabPanel::Show(visible, pictureOffset, layer);
  ShowMenuWinBar(&bar_, visible && mode_ == 1 && CMAdhocLink::IsHost(), pictureOffset, layer);
}
void CMConnectEntryPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  SetMenuWinBarColour(&bar_, r, g, b, a);
}

// Starts the link before anything else, so the session's life begins with this page. The caption
// and group name are created at once but hidden; Update reveals them when the mode becomes 1. The
// root also starts hidden and is brought in by Show.
CMConnectEntryPage::CMConnectEntryPage() {
  CMAdhocLink::Start();
  MakeRoot(kCount);
  CMWindow* root = Root();
  PlaceRoot(this, 8, 64);
  const int32_t g = connect::Group(0);
  widgets[kTitle] = AddText(root, g, 0, 8, -16);
  CMWindowText* name = AddText(root, g, 0, 8, 8);
  widgets[kName] = name;
  // Without a save block the name keeps its message text. Otherwise the block's first 32 bytes are
  // the name, copied into a zeroed 17-unit buffer so that a full 16-unit name is still terminated.
  if (const uint8_t* block = GetSaveBlock(); block && name) {
    uint16_t units[17] = {};
    std::memcpy(units, block, 32);
    name->SetText(units);
  }
  CMMessageArg level;
  level.Init(), level.SetNumber(GetSaveBlockLevel(), 0);
  CMWindowText* lv = CreateFormattedMessageText(g, 1, &level, 1, Narrow() ? 104 : 148, 8);
  if (lv && root) root->AddChild(lv);
  widgets[kLevel] = lv;
  widgets[kCaption] = AddText(root, g, 2, 8, 40);
  GroupArgs ga;
  CMWindowText* gn = CreateFormattedMessageText(g, 3, &ga.args[1], 1, 8, 56);
  if (gn && root) root->AddChild(gn);
  widgets[kGroupName] = gn;
  SetShown(widgets[kCaption], false);
  SetShown(widgets[kGroupName], false);
  if (root) root->SetVisible(false);
  panel = new CMConnectEntryPanel(90);
  panel->SetMode(0);
}


// Labels count from 1, as the widget slots do; slot 0 is not part of the run, so label 1 is the
// first text.
CMWindowText* CMConnectEntryPage::Text(int32_t label) const {
  return TextInRun(this, 1, label - 1, kCount - 1);
}

// Works in two steps: while page 31 has focus, the session's state decides the mode and whether
// the attempt is "active", and that decides which button backs out. Cancel serves while not
// active, Start once a connection is being made or stands. Without focus the mode holds, and only
// the panel is laid out.
void CMConnectEntryPage::Update(uint16_t, uint16_t pressed, uint16_t) {
  using namespace adhoc;
  if (CMMenuMng::IsHelpOpen()) return;
  const bool stick = StickInserted();
  if (!(TakesInput() && Focused31())) pressed = 0;
  uint8_t mode = displayMode;
  if (Focused31()) {
    // The session is gone or ended, so nothing can be resumed from here: the page asks for group
    // 0, disconnects and clears the menu flags. While a notice is up this is put off and tried
    // again each frame.
    if (!CMAdhoc::Exists() || CMAdhocLink::IsTerminated()) {
      // The player reads the notice before the menu closes.
      if (!NoticeShowing()) {
        CMMenuMng::RequestGroup(0);
        CMAdhocLink::Disconnect();
        CMMenuMng::ClearFlags(76);
        Guide(0, 1);
      }
    } else {
      bool active = false;
      const int32_t st = CMAdhoc::GetState();
      const uint8_t side = CMAdhocLink::IsHost() ? 1 : 0;
      // Deliberately empty: while a system dialog is up the mode stays as it was, so the page does
      // not change behind it. Since active stays false, the cancel handling below still applies.
      if (CMAdhoc::IsDialogUp()) {
      } else if (CMAdhocLink::IsConnected()) {
        // Being connected is not enough to move on; the page waits for a fresh record, which shows
        // that the peer is really sending. The next group is 12 for an exchange and 10 otherwise.
        active = true;
        if (CMAdhocLink::IsFresh()) CMMenuMng::RequestGroup(CMMenuMng::TestFlags(kMenuFlagExchange) ? 12 : 10);
      } else if (st <= kSelectIbss) {
        mode = 0;
      } else if (st >= kDisconnected && st <= kScanToNon) {
        mode = side;
      } else {
        active = true, mode = side;
      }
      if (!active) {
        Guide(0, 1);
        // A missing stick acts like the cancel button. It is tested apart from pressed, so it
        // still works when input was masked above. What backing out means depends on the state:
        // from kNon the menu closes, from a scan or a match only that step is dropped.
        if ((pressed & kPadCancel) || !stick) {
          if (st == kNon) {
            CMMenuMng::RequestGroup(0);
            CMAdhocLink::Disconnect();
            CMMenuMng::ClearFlags(76);
          } else if (st == kScan || st == kSelectIbss) {
            // With a scan call still pending the state goes to kScanToNon, not directly to kNon.
            CMAdhoc::SetState(CMAdhoc::IsScanPending() ? kScanToNon : kNon);
          } else if (st >= kMatchingConnect && st <= kGame) {
            CMAdhoc::SetState(kNon);
          }
        }
      } else {
        // These are the two states in which page 32 can put its two-line question: the joining
        // side choosing a group, and the host answering a request.
        const bool asks = (st == kMatching && !side) || (st == kMatchingAccept && side);
        if (asks) Guide(16, 0);
        else Guide(16);
        // Leaving an active link takes Start, not cancel, so the cancel button cannot drop a
        // connection. A missing stick ends it too, but notice 14 is raised only for the button
        // press.
        if ((pressed & kPadStart) || !stick) {
          if (CMAdhoc::IsScanPending()) {
            CMAdhoc::SetState(kScanToNon);
          } else {
            CMAdhocLink::Disconnect();
            CMAdhoc::SetState(kDisconnectedToNon);
          }
          PlaySoundEffect(370);
          if (pressed & kPadStart) GetNetNotices().SetNetNotice(14, 240);
        }
      }
    }
  }
  // Only the host side reaches mode 1, so the caption and group name are shown to the host alone.
  // Texts and panel change together here, which keeps the frame's height in line with the lines it
  // holds.
  if (mode != displayMode) {
    SetShown(widgets[kCaption], mode == 1);
    SetShown(widgets[kGroupName], mode == 1);
    displayMode = mode;
    panel->SetMode(mode);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMConnectEntryPage::Show(uint8_t visible, int32_t style) {
  UpdateFade(this, Root(), panel, visible, style == -1 ? 2 : style, 1, kEntryColour, 1.0f);
}

// Page 32.
CMConnectListPanel::CMConnectListPanel(float depth) : CMFrameTabPanel(depth, kBlue, depth) {
  bar_ = CreateScreenSprite(-1, depth - 1);
  if (bar_) {
    bar_->flags = (bar_->flags | kSpriteUntextured) & ~kSpriteVisible;
    bar_->width = 220, bar_->height = 16;
    bar_->r = bar_->g = bar_->b = 1.999f, bar_->a = 0.5f;
  }
}
// The sprite is not deleted here: clearing its alive flag is how it is given up.
CMConnectListPanel::~CMConnectListPanel() {
  if (bar_) bar_->flags &= ~kSpriteAlive;
}
// Values are narrowed to int8_t, so mode 255 is stored as -1 and matches no case in Layout, which
// then gives the frame zero size. The counter restarts at 32 so that the bar's pulse begins at the
// same point after each change.
void CMConnectListPanel::SetState(int32_t mode, int32_t cursor, int32_t count) {
  mode_ = static_cast<int8_t>(mode);
  cursor_ = static_cast<int8_t>(count > 0 ? cursor % count : cursor);
  count_ = static_cast<int8_t>(count);
  counter_ = 32;
}
void CMConnectListPanel::Layout(float x, float y, float) {
  float w = 0, h = 0;
  if (mode_ == 1) w = 232, h = 136;
  else if (mode_ == 0) w = Narrow() ? 104 : 130, h = 40;
  else if (mode_ == 2) w = 104, h = 40;
  LayoutMenuWinFrame(&frame_, x, y, w, h);
  LayoutMenuWinTab(&tab_, x, y - 17, 3 * w / 5, 17);
  if (bar_) {
    bar_->x = x + 4;
    // The bar steps 16 pixels a line, like the texts: cursor 2 puts it at y + 37, beside the text
    // line at 36. Its width leaves 12 pixels of the frame free, so the 232-wide list gets a bar of
    // 220.
    if (cursor_ >= 0 && cursor_ < count_) bar_->y = y + 5 + 16.0f * static_cast<float>(cursor_), bar_->width = static_cast<uint16_t>(static_cast<int32_t>(w - 12));
  }
  ++counter_;
}
void CMConnectListPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowPieces(visible, visible && mode_ == 1, pictureOffset, layer);
  menusprites::Show(bar_, visible && cursor_ >= 0 && cursor_ < count_, layer);
}
void CMConnectListPanel::SetColour(float r, float g, float b, float a) {
  CMFrameTabPanel::SetColour(r, g, b, a);
  if (bar_) bar_->a = menusprites::BarAlpha(a, counter_);
}

// Slot order is fixed: the lines from slot 1, then the title, then the page counter. Line, Title
// and Counter rely on it. The panel starts in state 255, which draws no choice.
CMConnectListPage::CMConnectListPage() {
  MakeRoot(1 + kLines + 2);
  CMWindow* root = Root();
  PlaceRoot(this, 216, 136);
  for (int32_t i = 0; i < kLines; ++i) {
    widgets[1 + i] = AddText(root, connect::Group(0), 0, 8, 4 + 16 * i);
    SetShown(widgets[1 + i], i == 0);
  }
  widgets[1 + kLines] = AddText(root, connect::Group(10), 0, 8, -16);
  CMMessageArg args[2];
  args[0].Init(), args[0].SetNumber(1, 0);
  args[1].Init(), args[1].SetNumber(1, 0);
  CMWindowText* counter = CreateFormattedMessageText(connect::Group(10), 1, args, 2, 146, Narrow() ? -12 : -15);
  if (counter) {
    counter->SetFont(2);
    counter->SetAlign(3);
    counter->SetWidth(54);
    if (root) root->AddChild(counter);
  }
  widgets[2 + kLines] = counter;
  if (root) root->SetVisible(false);
  panel = new CMConnectListPanel(90);
  panel->SetState(255, 255, 2);
}


CMWindowText* CMConnectListPage::Line(int32_t i) const {
  return TextInRun(this, 1, i, kLines);
}
CMWindowText* CMConnectListPage::Title() const { return TextWidget(1 + kLines); }
CMWindowText* CMConnectListPage::Counter() const { return TextWidget(2 + kLines); }

// Hides everything first, then fills in what the new mode needs, so nothing from the last mode is
// left over. Mode 0 is the host-or-scan choice, 1 the scan list, 2 the yes-or-no question, and 255
// shows nothing. It reads cursor and listPage, so Update must set both before calling.
void CMConnectListPage::Rebuild(int32_t newMode) {
  int32_t count = 0;
  const int32_t y = Narrow() ? 136 : 152;
  for (int32_t i = 0; i < kLines; ++i) SetShown(Line(i), false);
  SetShown(Title(), newMode == 1);
  SetShown(Counter(), false);
  if (newMode == 0 || newMode == 2) {
    const int32_t g = connect::Group(newMode == 0 ? 9 : 11);
    for (int32_t i = 0; i < 2; ++i) {
      SetMessageText(Line(i), g, i);
      Colour(Line(i), kWhite);
      SetShown(Line(i), true);
    }
    RequestMove(216, y);
    count = 2;
  } else if (newMode == 1) {
    const int32_t groups = CMAdhoc::GetScanCount();
    if (groups > kLines) {
      CMMessageArg args[2];
      args[0].Init(), args[0].SetNumber(listPage + 1, 0);
      // Rounds up: kLines + 1 groups make 2 pages, and exactly 2 * kLines groups also make 2.
      args[1].Init(), args[1].SetNumber((groups - 1) / kLines + 1, 0);
      SetFormattedMessageText(Counter(), connect::Group(10), 1, args, 2);
      SetShown(Counter(), true);
    }
    const int32_t setting = CMAdhoc::SystemChannel();
    for (int32_t i = 0; i < kLines && listPage * kLines + i < groups; ++i) {
      const int32_t k = listPage * kLines + i;
      char name[9] = {};
      CMAdhoc::GetScanName(k, name);
      CMMessageArg args[2];
      args[0].Init(), args[0].SetNumber(k + 1, 0);
      args[1].Init(), args[1].SetString(name);
      SetFormattedMessageText(Line(i), connect::Group(10), 2, args, 2);
      // A setting of 0 matches any channel, a negative one greys every group, and another value
      // greys the groups on different channels. Grey is only a colour: confirm still tries to join
      // such a group.
      const bool other = setting < 0 || (setting != 0 && setting != CMAdhoc::GetScanChannel(k));
      Colour(Line(i), other ? kGrey : kWhite);
      SetShown(Line(i), true);
      ++count;
    }
    RequestMove(216, 64);
  } else {
    SetShown(Title(), false);
  }
  mode = static_cast<uint8_t>(newMode);
  if (newMode != 255 && count > 0) panel->SetState(newMode, cursor, count);
  else if (newMode != 255) panel->SetState(newMode, cursor, 1);
  else panel->SetState(255, 255, 2);
}

// Follows the session state each frame and sets mode and cursor from it. Cursor 255 means that no
// line is chosen; each branch that shows lines first brings it back to 0. Without focus or a
// session, or once connected, the mode stays as it is.
void CMConnectListPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  using namespace adhoc;
  if (CMMenuMng::IsHelpOpen()) return;
  if (!(TakesInput() && Focused31())) pressed = repeat = 0;
  int32_t newMode = mode;
  const uint8_t oldCursor = cursor;
  bool changed = false;
  if (Focused31() && !CMAdhocLink::IsConnected() && CMAdhoc::Exists()) {
    // Only input is dropped here; the mode goes on following the session behind the dialog or
    // notice.
    if (CMAdhoc::IsDialogUp() || NoticeShowing()) pressed = repeat = 0;
    // Cancel wins when both are pressed in one frame, since page 31 acts on the same press and
    // would be backing out while this page went ahead.
    const bool confirm = (pressed & kPadConfirm) && !(pressed & kPadCancel);
    // Moves between two lines with wrap-around: up from 0 gives 1, down from 1 gives 0. It uses
    // repeat, so a held direction keeps moving.
    const auto twoLines = [&] {
      int32_t c = cursor;
      if (repeat & kPadUp) c = c - 1 < 0 ? 1 : c - 1;
      else if (repeat & kPadDown) c = c + 1 > 1 ? 0 : c + 1;
      if (c != cursor) cursor = static_cast<uint8_t>(c), PlaySoundEffect(367);
    };
    const int32_t st = CMAdhoc::GetState();
    const bool host = CMAdhoc::IsHost();
    if (st == kNon) {
      newMode = 0;
      if (cursor > 1) cursor = 0;
      if (confirm) {
        if (cursor == 0) CMAdhocLink::Host();
        else CMAdhocLink::Scan();
        PlaySoundEffect(369);
      } else {
        twoLines();
      }
    } else if (st == kScan || st == kSelectIbss) {
      const int32_t count = CMAdhoc::GetScanCount();
      if (count <= 0) {
        newMode = 255, cursor = 255;
      } else {
        newMode = 1;
        if (cursor >= count) cursor = 0;
        if (confirm) {
          // The confirm sound plays only when the join was accepted.
          if (CMAdhoc::Join(cursor) > 0) PlaySoundEffect(369);
        } else {
          int32_t c = cursor;
          if (repeat & kPadLeft) c -= kLines;
          else if (repeat & kPadRight) c += kLines;
          else if (repeat & kPadUp) c -= 1;
          else if (repeat & kPadDown) c += 1;
          if (c != cursor) {
            // The list does not wrap: a step past either end is refused with its own sound and the
            // cursor stays. With kLines + 2 groups, right from entry 3 would give kLines + 3, so
            // it is refused even though a second page exists.
            if (c < 0 || c >= count) {
              PlaySoundEffect(372);
            } else {
              cursor = static_cast<uint8_t>(c), listPage = static_cast<uint8_t>(c / kLines);
              PlaySoundEffect(367);
            }
          }
        }
      }
    } else if (st == kMatching && !host && CMAdhoc::GetCandidateCount() > 0) {
      newMode = 2;
      if (cursor > 1) cursor = 0;
      if (confirm) {
        CMAdhoc::RequestMatch(cursor == 0 ? 0 : -1);
        PlaySoundEffect(369);
      } else {
        twoLines();
      }
    } else if (st == kMatchingAccept) {
      newMode = 2;
      // The session is here only while its requester lasts (it counts
      // candidates aloud only while matching).
      if (cursor > 1) {
        // Unlike the other choices, the frame that sets the cursor takes no confirm, so a press
        // arriving with the question does not answer it.
        cursor = 0;
      } else if (confirm) {
        CMAdhoc::AnswerMatch(cursor == 0);
        PlaySoundEffect(369);
      } else {
        twoLines();
      }
    } else if (st == kMatchingReq) {
      // Hides the list but keeps the cursor, so a return to a two-line choice finds the same line;
      // the branch below forgets it.
      newMode = 255;
    } else {
      newMode = 255, cursor = 255;
    }
    changed = cursor != oldCursor;
  }
  if (newMode != mode || changed) Rebuild(newMode);
  LayoutPanelAtRoot(panel, 0);
}

// Visibility comes from the mode, not the argument: 0, 1 and 2 have lines to show, 255 fades the
// page out.
void CMConnectListPage::Show(uint8_t, int32_t) {
  const bool visible = mode <= 2 && !CMMenuMng::IsHelpOpen();
  UpdateFade(this, Root(), panel, visible, 4, 1, kEntryColour, 1.0f);
}

// Pages 33 and 34.
CMConnectTextPanel::CMConnectTextPanel(float depth, bool status)
    : CMFrameTabPanel(depth, kBlue), status_(status), height_(status ? (Narrow() ? 64 : 80) : (Narrow() ? 144 : 160)) {}
// Status modes 1 and 23 have five to seven rows and get 64 more pixels: seven rows from 8 end at
// 120, inside 80 + 64 = 144. The others have at most three rows, ending at 56. Mode 255 matches
// neither, so the frame keeps its size while fading out.
void CMConnectTextPanel::Layout(float x, float y, float) {
  if (!status_) {
    LayoutMenuWinFrame(&frame_, x, y, 200, static_cast<float>(height_));
  } else if (mode_ == 0 || mode_ == 11 || mode_ == 12 || mode_ == 21 || mode_ == 22) {
    LayoutMenuWinFrame(&frame_, x, y, 256, static_cast<float>(height_));
  } else if (mode_ == 1 || mode_ == 23) {
    LayoutMenuWinFrame(&frame_, x, y, 256, static_cast<float>(height_ + 64));
  }
  ++counter_;
}

CMConnectGuidePage::CMConnectGuidePage() {
  MakeRoot(1 + kLines);
  CMWindow* root = Root();
  const int32_t y = Narrow() ? 104 : 98;
  PlaceRoot(this, 8, y);
  for (int32_t i = 0; i < kLines; ++i) widgets[1 + i] = AddText(root, connect::Group(1), i, 8, 8 + 16 * i);
  if (root) root->SetVisible(false);
  panel = new CMConnectTextPanel(90, false);
  panel->SetMode(0);
}
CMWindowText* CMConnectGuidePage::Line(int32_t i) const {
  return TextInRun(this, 1, i, kLines);
}

// Mode 1 explains the first choice and mode 2 the scan. In later states the mode is kept, so the
// old text stays in place while Show fades the page out.
void CMConnectGuidePage::Update(uint16_t, uint16_t, uint16_t) {
  using namespace adhoc;
  if (CMMenuMng::IsHelpOpen()) return;
  if (Focused31() && CMAdhoc::Exists() && !CMAdhoc::IsDialogUp() && !CMAdhocLink::IsConnected()) {
    const int32_t st = CMAdhoc::GetState();
    const int32_t want = st == kNon ? 1 : st == kScan || st == kSelectIbss ? 2 : mode;
    if (want != mode) {
      mode = static_cast<uint8_t>(want);
      const int32_t second = UiLanguage() == 3 ? 3 : 4;
      for (int32_t i = 0; i < kLines; ++i) {
        SetMessageText(Line(i), connect::Group(1), (mode == 1 ? 0 : 8) + i);
        const bool yellow = mode == 1 ? i == 0 || i == second : i <= 1;
        Colour(Line(i), yellow ? kYellow : kWhite);
      }
    }
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMConnectGuidePage::Show(uint8_t, int32_t) {
  const int32_t st = CMAdhoc::GetState();
  const bool visible = CMAdhoc::Exists() && st >= adhoc::kNon && st <= adhoc::kSelectIbss && !CMMenuMng::IsHelpOpen();
  UpdateFade(this, Root(), panel, visible, 0, 1, kGreyColour, 1.0f);
}

CMConnectStatusPage::CMConnectStatusPage() {
  MakeRoot(1 + kLines);
  CMWindow* root = Root();
  PlaceRoot(this, 216, 64);
  for (int32_t i = 0; i < kLines; ++i) {
    widgets[1 + i] = AddText(root, connect::Group(2), 0, 8, 8 + 16 * i);
    SetShown(widgets[1 + i], false);
  }
  if (root) root->SetVisible(false);
  panel = new CMConnectTextPanel(90, true);
  panel->SetMode(0);
}
CMWindowText* CMConnectStatusPage::Line(int32_t i) const {
  return TextInRun(this, 1, i, kLines);
}

// Maps the session state, and which side this console is, to a set of rows, and rewrites the lines
// only when that set changes. 255 means no status, mostly because page 32 has something to show
// instead.
void CMConnectStatusPage::Update(uint16_t, uint16_t, uint16_t) {
  using namespace adhoc;
  if (CMMenuMng::IsHelpOpen()) return;
  int32_t next = mode;
  if (CMAdhoc::Exists() && !CMAdhoc::IsDialogUp() && !CMAdhocLink::IsConnected()) {
    const bool host = CMAdhocLink::IsHost();
    switch (CMAdhoc::GetState()) {
      case kNon: next = 0; break;
      case kScan:
      // Once the scan finds a group the message gives way to the list on page 32.
      case kSelectIbss: next = CMAdhoc::GetScanCount() == 0 ? 21 : 255; break;
      case kMatchingConnect:
      case kMatching: next = host ? 11 : CMAdhoc::GetCandidateCount() > 0 ? 22 : 255; break;
      case kMatchingReq: next = 23; break;
      case kMatchingAccept: next = 12; break;
      case kMatchingRetryConnect: next = 255; break;
      case kGameConnect:
      case kGame: next = 1; break;
      default: next = 255; break;
    }
  }
  if (next != mode) {
    // Message (pair, index), orange or white, and which arguments.
    struct Row {
      // pair goes through connect::Group, so one table serves both the plain and the exchange
      // texts; index is the message within that group.
      int8_t pair, index;
      bool orange;
      uint8_t args;  // 0 none, 1 group, 2 player
    };
    static constexpr Row k0[] = {{2, 0, true, 0}};
    static constexpr Row k1Host[] = {{3, 0, true, 0}, {3, 1, true, 0}, {3, 2, false, 0}, {3, 3, false, 0}, {3, 4, false, 2}};
    static constexpr Row k1Join[] = {{3, 0, true, 0},  {3, 1, true, 0},  {3, 2, false, 0},
                                     {3, 3, false, 0}, {3, 6, false, 1}, {3, 7, false, 2}};
    static constexpr Row k11[] = {{4, 0, true, 0}, {4, 1, true, 0}};
    static constexpr Row k12[] = {{5, 0, true, 2}, {5, 1, true, 0}, {5, 2, false, 0}};
    static constexpr Row k21[] = {{6, 0, true, 0}, {6, 1, true, 0}};
    static constexpr Row k22[] = {{7, 0, true, 1}, {7, 1, true, 2}, {7, 2, false, 0}};
    static constexpr Row k23[] = {{8, 0, true, 0},  {8, 1, true, 0},  {8, 2, true, 0}, {8, 3, false, 0},
                                  {8, 4, false, 0}, {8, 5, false, 1}, {8, 6, false, 2}};
    const Row* rows = nullptr;
    int32_t n = 0;
    const auto pick = [&](const Row* r, int32_t count) { rows = r, n = count; };
    switch (next) {
      case 0: pick(k0, 1); break;
      case 1: CMAdhocLink::IsHost() ? pick(k1Host, 5) : pick(k1Join, 6); break;
      case 11: pick(k11, 2); break;
      case 12: pick(k12, 3); break;
      case 21: pick(k21, 2); break;
      case 22: pick(k22, 3); break;
      case 23: pick(k23, 7); break;
      default: break;
    }
    // The arguments are read anew at each mode change, so the rows carry the names known at that
    // moment.
    const GroupArgs group;
    const PlayerArgs player;
    for (int32_t i = 0; i < kLines; ++i) {
      CMWindowText* line = Line(i);
      // Rows past the set's end are hidden. For mode 255 n is 0, so every line goes at once and
      // only the panel is left to fade.
      if (i >= n) {
        SetShown(line, false);
        continue;
      }
      const Row& r = rows[i];
      const int32_t g = connect::Group(r.pair);
      if (r.args == 1) SetFormattedMessageText(line, g, r.index, group.args, 2);
      else if (r.args == 2) SetFormattedMessageText(line, g, r.index, player.args, 2);
      else SetMessageText(line, g, r.index);
      Colour(line, r.orange ? kOrange : kWhite);
      SetShown(line, true);
    }
    mode = static_cast<uint8_t>(next);
    panel->SetMode(next);
  }
  LayoutPanelAtRoot(panel, 0);
}

void CMConnectStatusPage::Show(uint8_t visible, int32_t) {
  const bool on = visible && !CMMenuMng::IsHelpOpen() && Focused31() && mode != 255;
  UpdateFade(this, Root(), panel, on, 0, 1, kGreyColour, 1.0f);
}

// Page 41.
void CMNetNoticePanel::Layout(float x, float y, float) {
  // Covers the whole 480 by 272 screen.
  LayoutMenuWinFrame(&frame_, x, y, 480, 272);
  ++counter_;
}

// Clears any notice left over, so the page starts with code 0 and nothing to show.
CMNetNoticePage::CMNetNoticePage() {
  GetNetNotices().SetNetNotice(0, -1);
  layer = 1;
  MakeRoot(1 + kLines);
  CMWindow* root = Root();
  if (root) root->SetPosition(0, 0);
  for (int32_t i = 0; i < kLines; ++i) {
    CMWindowText* t = AddText(root, 94, 0, 0, 112 + 16 * i);
    if (t) t->SetAlign(3), t->SetWidth(480);
    SetShown(t, i == 1);
    widgets[1 + i] = t;
  }
  if (root) root->SetVisible(false);
  panel = new CMNetNoticePanel(110);
}
CMWindowText* CMNetNoticePage::Line(int32_t i) const {
  return TextInRun(this, 1, i, kLines);
}

void CMNetNoticePage::Update(uint16_t, uint16_t, uint16_t) {
  // Returning before Tick also stops the notice's countdown, so time spent in help does not use it
  // up.
  if (CMMenuMng::IsHelpOpen()) return;
  NetNotices& n = GetNetNotices();
  const int32_t ended = n.Tick();
  // Notice 14 closes the menu only if a close was asked for, and both flags are cleared with it so
  // that a later 14 does not close the menu again. Notice 16 needs no flag.
  if (ended == 14 && (n.errorClose || n.closeFlag)) {
    n.errorClose = n.closeFlag = false;
    CMMenuMng::RequestGroup(0);
  } else if (ended == 16) {
    CMMenuMng::RequestGroup(0);
  }
  LayoutPanelAtRoot(panel, 0);
}

// Texts never change while visible. If the code goes from 5 to 14, shownCode is still 5, so the
// page fades out with the old text; once hidden it takes 14 and its texts, and the next call
// starts the fade in. Code 0 ends after the fade out.
void CMNetNoticePage::Show(uint8_t, int32_t) {
  NetNotices& n = GetNetNotices();
  const bool visible = shownCode != 0 && shownCode == n.Code() && !CMMenuMng::IsHelpOpen();
  const int32_t fade = UpdateFade(this, Root(), panel, visible, 3, layer + 1, kNoticeColour, 1.0f);
  if (fade != 0 || shown != 0 || n.Code() == shownCode) return;
  // Steady and hidden: the new code's texts go in, and the next frames fade
  // them in.
  shownCode = static_cast<uint8_t>(n.Code());
  const int32_t code = shownCode;
  if (code == 0) return;
  // A code's first message is number code - 1, and these codes go on into the numbers after it: 5
  // uses messages 4 to 8, 11 uses 10 to 12, and the rest two each, such as 13 and 14 for code 14.
  const bool several = code == 5 || code == 11 || code == 14 || code == 16 || code == 18 || code == 21 || code == 23;
  if (several) {
    SetMessageText(Line(0), 94, code - 1);
    SetShown(Line(0), true);
    SetMessageText(Line(1), 94, code);
    SetMessageText(Line(2), 94, code + 1);
    SetShown(Line(2), code == 5 || code == 11);
    SetMessageText(Line(3), 94, code + 2);
    SetMessageText(Line(4), 94, code + 3);
    SetShown(Line(3), code == 5);
    SetShown(Line(4), code == 5);
  } else {
    SetShown(Line(0), false);
    SetMessageText(Line(1), 94, code - 1);
    for (int32_t i = 2; i < kLines; ++i) SetShown(Line(i), false);
  }
  SetShown(Line(1), true);
}
