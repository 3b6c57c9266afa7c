/*
 * Drives a two-entry menu as a state machine: Exec updates the windows, then calls the function in
 * state_ and passes its result on. WaitMap polls the map load, BuildScreen makes the windows in a
 * single step, and from there control swaps between Input, which reads the pad, and InMenu, which
 * lets the menu manager run a page group. The menu flags carry the choice between those two and
 * across a match, so the order in which they are cleared and tested matters. Draw runs apart from
 * the states and shows nothing while the map loads.
 */
#include "flow/COVersusMenuProc.h"

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"
#include "ui/UiPrim.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr uint8_t kColourA[4] = {64, 64, 127, 255};
constexpr uint8_t kInvisible[4] = {0, 0, 0, 0};
constexpr uint32_t kPlayerStatus = 0x80000001u;
constexpr int32_t kGuideEntries[2] = {0, 1};
constexpr int32_t kSeGroups[3] = {367, 384, 389};
constexpr uint32_t kVersusFlags = kMenuFlagVersusSetup | kMenuFlagReturnToGroup10 | kMenuFlagExchange;  // 76

constexpr int32_t kSeEnter = 374, kSeCursor = 375, kSeCancel = 370, kSeAccept = 369, kSeRefuse = 372;

// A null colour leaves the part with the colour it was made with. The caller owns the part until
// it goes to list_, entries_ or a parent window.
CMWindowPart* NewPart(int32_t index, const uint8_t colour[4]) {
  CMWindowPart* w = new CMWindowPart;
  if (!w) return nullptr;
  w->SetPart(1, index);
  if (colour) w->SetColor(colour);
  return w;
}

// Entry 0 rests at y 60 and entry 1 at y 100.
int32_t EntryY(int32_t k) { return 60 + 40 * k; }

COVersusMenuProcImp* g_instance = nullptr;

}  // namespace

CMProc* COVersusMenuProc::Factory() { return new COVersusMenuProcImp; }
COVersusMenuProcImp* COVersusMenuProcImp::GetInstance() { return g_instance; }

// Both bounds are tested before the table is read, so -1 and kVersusStageCount itself both give
// -1.
int32_t COVersusMenuProcImp::AreaOfStage(int32_t stage) {
  return stage >= 0 && stage < kVersusStageCount ? kVersusStageTable[stage].areaId : -1;
}

// Only starts the map load; the field and the windows wait for WaitMap and BuildScreen, so Exec
// must run before there is anything to show.
COVersusMenuProcImp::COVersusMenuProcImp() {
  g_instance = this;
  const CMMenuLinks& l = GetMenuLinks();
  holder_ = l.newMapHolder();
  // Only the menu host makes a sound manager; made directly, the process
  // stays silent.
  if (CMSoundMng* sound = GetSoundMng())
    for (int32_t id : kSeGroups) sound->LoadSeGroup(id);
  CMWindowMng::Create(CMWindowMng::kMenu);
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
  l.loadMapPack(holder_, kMap, 0);
  l.isMemoryStickInserted(1);
  countdown_ = kNoticeSteps;
}

COVersusMenuProcImp::~COVersusMenuProcImp() {
  // Cleared only if it still points here, so that a newer menu made before this one goes keeps its
  // registration.
  if (g_instance == this) g_instance = nullptr;
  const CMMenuLinks& l = GetMenuLinks();
  l.deleteField(field_);
  field_ = nullptr;
  // The menu manager must not keep pointers into what goes here.
  if (guide_ && GetRegisteredButtonGuide() == guide_) RegisterButtonGuide(nullptr);
  if (status_ && l.menuGetPageStatus() == status_) l.menuSetPageStatus(nullptr);
  while (list_.GetCount() > 0) delete list_.Remove(list_.First());
  // The entries are not in list_, so the loop above misses them; Exec and Draw walk them
  // separately for the same reason.
  for (CMWindow*& entry : entries_) {
    delete entry;  // its label goes with it
    entry = nullptr;
  }
  // When a match is about to run, the connection stays up and the status goes to the save block,
  // from which Input restores it on return. Any other exit drops the connection.
  if (l.menuTestFlags(kMenuFlagVersusRunning))
    l.storeStatusToSaveBlock();
  else
    l.adhocDisconnect();
  l.menuClose();
  l.deleteStatus(status_);
  l.destroyAllPages();
  CMWindowMng::Destroy();
  if (CMSoundMng* sound = GetSoundMng())
    for (int32_t id : {389, 367, 384}) sound->UnloadSeGroup(id);
  l.deleteMapHolder(holder_);
}

// Member function pointers can't be used in a switch, so they are compared in turn; what matches
// none of the four counts as kDone.
COVersusMenuProcImp::StateId COVersusMenuProcImp::GetStateId() const {
  if (state_ == &COVersusMenuProcImp::WaitMap) return kWaitMap;
  if (state_ == &COVersusMenuProcImp::BuildScreen) return kBuildScreen;
  if (state_ == &COVersusMenuProcImp::Input) return kInput;
  if (state_ == &COVersusMenuProcImp::InMenu) return kInMenu;
  return kDone;
}

uint32_t COVersusMenuProcImp::Exec() {
  // The windows are updated before the state runs, so a slide that a state adds gets its first
  // update in the next Exec.
  if (guide_) guide_->Layout();
  list_.ForEach([](CMWindow* w) { w->Update(); });
  for (CMWindow* entry : entries_)
    if (entry) entry->Update();
  return (this->*state_)();
}

uint32_t COVersusMenuProcImp::WaitMap() {
  const CMMenuLinks& l = GetMenuLinks();
  // The field is made from the holder's data, so the state repeats until the load is idle.
  if (!l.isLoadIdle(holder_)) return 0;
  l.prepareField(holder_);
  l.deleteField(field_);
  field_ = l.newField(0, holder_);
  state_ = &COVersusMenuProcImp::BuildScreen;
  return 0;
}

uint32_t COVersusMenuProcImp::BuildScreen() {
  const CMMenuLinks& l = GetMenuLinks();
  // The outer quads have 0.7 of the middle one's colour, cut to whole numbers: 128, 64, 96 become
  // 89, 44, 67.
  constexpr uint8_t kQuadDim[4] = {89, 44, 67, 255}, kQuadFull[4] = {128, 64, 96, 255};
  for (int k = 0; k < 3; ++k) {
    CMWindowSpinPart* quad = new CMWindowSpinPart;
    if (!quad) continue;
    quad->SetPart(1, 14 + k);
    quad->SetColor(k == 1 ? kQuadFull : kQuadDim);
    quads_[k] = quad;
    list_.Append(quad);
  }
  if ((headerBar_ = NewPart(13, kColourA))) {
    headerBar_->SetWidth(480);
    list_.Append(headerBar_);
    const int32_t headerHeight = headerBar_->GetHeight();
    if ((leftCap_ = NewPart(27, kColourA))) {
      // The caps and the guide hang on the header bar, so the enter animation slides the bar
      // alone. Without a bar there is no guide, hence the null tests on guide_.
      headerBar_->AddChild(leftCap_);
      leftCap_->SetPosition(0, headerHeight);
    }
    if ((rightCap_ = NewPart(28, kColourA))) {
      headerBar_->AddChild(rightCap_);
      // The right cap fills what the left one leaves of the 480: a left cap 100 wide gives x 100
      // and width 380, a missing one x 0 and width 480.
      const int32_t capWidth = leftCap_ ? leftCap_->GetWidth() : 0;
      rightCap_->SetWidth(static_cast<uint16_t>(480 - capWidth));
      rightCap_->SetPosition(capWidth, headerHeight);
    }
    if ((guide_ = new CMWindowButtonGuide)) headerBar_->AddChild(guide_);
  }
  if ((footerBar_ = NewPart(17, kColourA))) {
    footerBar_->SetWidth(480);
    list_.Append(footerBar_);
  }
  const int language = GetSystemConfig() ? GetSystemConfig()->GetLanguage() : CMSystemConfig::kUsEnglish;
  const bool caption = language == CMSystemConfig::kJapanese || language == CMSystemConfig::kChinese ||
                       language == CMSystemConfig::kKorean;
  // The caption is made for every language and only its colour differs, so the animation code
  // needs no language test.
  if ((footerCaption_ = NewPart(18, caption ? kColourA : kInvisible))) list_.Append(footerCaption_);
  for (int k = 0; k < 2; ++k) {
    if (!(entries_[k] = NewPart(0, kColourA))) continue;
    if ((labels_[k] = NewPart(10 + k, nullptr))) {
      entries_[k]->AddChild(labels_[k]);
      // Centres the label in a span of 128 that starts at x 56: a label 100 wide lands at 14 + 56
      // = 70.
      labels_[k]->SetPosition((128 - labels_[k]->GetWidth()) / 2 + 56, 10);
    }
  }
  // The guide the menu pages fill (and RequestGroup(0) resets).
  if (guide_) guide_->SetEntries(kGuideEntries, 2);
  RegisterButtonGuide(guide_);
  PlayEnterAnimation();
  status_ = l.newStatus(kPlayerStatus, 0);
  // The menu manager gets the pointer but this process still deletes the status, so the destructor
  // has to take it back first.
  l.menuSetPageStatus(status_);
  if (l.menuTestFlags(kMenuFlagHost)) l.menuClearFlags(kMenuFlagHost);
  state_ = &COVersusMenuProcImp::Input;
  return 0;
}

// Puts each window at its starting place outside the screen and adds a slide to its resting place.
// It reads window sizes, so the windows must exist by then.
void COVersusMenuProcImp::PlayEnterAnimation() {
  if (headerBar_) {
    headerBar_->SetPosition(0, -40);
    headerBar_->AddSlideTo(0, 10, 0);
  }
  if (footerBar_) {
    footerBar_->SetPosition(0, 272);
    // The footer ends 5 above the 272 line: with a height of 20 it rests at y 247.
    footerBar_->AddSlideTo(0, 267 - footerBar_->GetHeight(), 0);
  }
  if (footerCaption_) {
    const int32_t x = 480 - footerCaption_->GetWidth();
    footerCaption_->SetPosition(x, 272);
    footerCaption_->AddSlideTo(x, 267 - footerCaption_->GetHeight(), 0);
  }
  for (int k = 0; k < 2; ++k) {
    if (!entries_[k]) continue;
    entries_[k]->SetPosition(-250, EntryY(k));
    entries_[k]->AddSlideTo(-29, EntryY(k), 3 * k);
  }
  for (int k = 0; k < 3; ++k) {
    CMWindow* quad = quads_[k];
    if (!quad) continue;
    // The base step is 4 pi / 5760, about 0.00218. The quads get -0.00218, 0.00436 and -0.00655,
    // so the middle one turns against the other two.
    float step = static_cast<float>(k + 1) * 12.566371f / 5760.0f;
    if (k != 1) step = -step;
    quad->AddSpin(step);
    quad->AddFadeIn();
    const int32_t halfW = quad->GetWidth() / 2, halfH = quad->GetHeight() / 2;
    // Taking off half the size keeps all three quads centred on one point, whatever their sizes,
    // as it moves from (656, 483) to (400, 227).
    quad->SetPosition(656 - halfW, 483 - halfH);
    quad->AddSlideTo(400 - halfW, 227 - halfH, 0);
  }
  PlaySoundEffect(kSeEnter);
}

// The chosen entry rises to y 0 as a heading while the other leaves to the left at its own height,
// after a delay of 10.
void COVersusMenuProcImp::SendOtherEntryAway() {
  int32_t delay = 10;
  for (int k = 0; k < 2; ++k) {
    CMWindow* entry = entries_[k];
    if (!entry) continue;
    if (k == cursor_) {
      entry->AddSlideTo(-29, 0, 0);
    } else {
      entry->AddSlideTo(-250, static_cast<int32_t>(entry->GetY()), delay);
      delay -= 10;
    }
  }
}

// Undoes SendOtherEntryAway. Only Input moves cursor_, so it still names the entry that stayed.
void COVersusMenuProcImp::BringEntriesBack() {
  int32_t delay = 0;
  for (int k = 0; k < 2; ++k) {
    CMWindow* entry = entries_[k];
    if (!entry) continue;
    if (k == cursor_) {
      entry->AddSlideTo(-29, EntryY(cursor_), 0);
    } else {
      entry->SetPosition(-250, EntryY(k));
      entry->AddSlideTo(-29, EntryY(k), delay);
      delay += 10;
    }
  }
}

void COVersusMenuProcImp::Recolour() {
  // lastCursor_ starts at -1, so the first call colours both entries and plays the cursor sound
  // although nothing has moved.
  if (cursor_ == lastCursor_) return;
  lastCursor_ = cursor_;
  for (int k = 0; k < 2; ++k) {
    // The unselected entry gets half the colour: 32, 32, 64 for the window and 127 for the label,
    // since 127.5 is cut.
    const float f = k == cursor_ ? 1.0f : 0.5f;
    const uint8_t window[4] = {static_cast<uint8_t>(64.0f * f), static_cast<uint8_t>(64.0f * f),
                               static_cast<uint8_t>(128.0f * f), 255};
    const auto label = static_cast<uint8_t>(255.0f * f);
    const uint8_t text[4] = {label, label, label, 255};
    if (entries_[k]) entries_[k]->SetColor(window);
    if (labels_[k]) labels_[k]->SetColor(text);
  }
  PlaySoundEffect(kSeCursor);
}

uint32_t COVersusMenuProcImp::Input() {
  const CMMenuLinks& l = GetMenuLinks();
  // Set again on every step, because menu pages may have put their own entries in the guide.
  if (guide_) guide_->SetEntries(kGuideEntries, 2);
  const CMPadState* pad = GetPadState(0);
  const uint16_t pressed = pad ? pad->buttons.pressed : 0;
  const uint16_t repeat = pad ? pad->directions.repeat : 0;
  if (!l.isMemoryStickInserted(0)) {
    // countdown_ is filled only in the constructor, so repeated removals of the stick share the
    // same 90 steps. Once they are used up, a missing stick ends the menu.
    if (countdown_ <= 0) return 1;
    l.menuRequestGroup(13);
    state_ = &COVersusMenuProcImp::InMenu;
    return 0;
  }
  uint32_t result = 0;
  if (l.menuTestFlags(kMenuFlagVersusRunning)) {
    // Back from a versus match.
    l.menuClearFlags(kMenuFlagVersusRunning);
    l.restoreStatusFromSaveBlock(1);
    l.menuSetFlags(kMenuFlagVersusSetup);
    SendOtherEntryAway();
    l.menuRequestGroup(10);
    state_ = &COVersusMenuProcImp::InMenu;
  } else if (pressed & kPadCancel) {
    PlaySoundEffect(kSeCancel);
    // Done returns 0, so the cancel result is reported just once.
    state_ = &COVersusMenuProcImp::Done;
    result = 1;
  } else if (pressed & kPadConfirm) {
    // With slot -1 or no save image the load is skipped, but the status is restored from the save
    // block either way.
    if (l.lastSaveSlot() != -1)
      if (CMSaveImage* image = GetProcMng() ? GetProcMng()->GetSaveImage() : nullptr) image->DoLoad(2);
    l.restoreStatusFromSaveBlock(0);
    bool accepted = true;
    // All three flags are cleared first, so a choice made earlier can't mix with this one.
    l.menuClearFlags(kVersusFlags);
    if (cursor_ == 0) {
      l.menuSetFlags(kMenuFlagVersusSetup);
      l.prepareVersus(status_, 1);
      // Only the versus entry can be refused; the state then stays Input and no group opens.
      accepted = l.checkChainSlotsUsable();
    } else {
      l.menuSetFlags(kMenuFlagExchange);
      l.setTradeSaveFlag();
    }
    if (accepted) {
      SendOtherEntryAway();
      l.menuRequestGroup(9);
      PlaySoundEffect(kSeAccept);
      state_ = &COVersusMenuProcImp::InMenu;
    } else {
      PlaySoundEffect(kSeRefuse);
    }
  } else if (repeat & kPadUp) {
    // The cursor stops at both ends. A press there changes nothing, so Recolour stays silent.
    if (cursor_ > 0) --cursor_;
  } else if (repeat & kPadDown) {
    if (cursor_ < 1) ++cursor_;
  }
  Recolour();
  return result;
}

uint32_t COVersusMenuProcImp::InMenu() {
  const CMMenuLinks& l = GetMenuLinks();
  if (l.menuCurrentGroup() == 13) {
    if (l.menuUpdate()) {
      // Each update of the open notice takes one step off countdown_ and passes -1; at zero it
      // passes 0 instead. Closing the notice leads back to Input, which tests the stick again.
      if (countdown_ > 0) {
        --countdown_;
        l.menuSetNetNotice(16, -1);
      } else {
        l.menuSetNetNotice(16, 0);
      }
    } else {
      state_ = &COVersusMenuProcImp::Input;
    }
    return 0;
  }
  if (l.menuUpdate()) return 0;
  // Tested only once the pages have closed: a set flag means a match was agreed, otherwise the
  // player backed out and the entries return.
  if (l.menuTestFlags(kMenuFlagVersusRunning)) {
    // A stage index outside the table (peer or save data) counts as no
    // profile: no area is set.
    const int32_t area = AreaOfStage(l.versusProfileStage());
    if (area >= 0)
      if (CMProcMng* mng = GetProcMng()) mng->SetAreaId(static_cast<uint8_t>(area));
    return 2;
  }
  BringEntriesBack();
  state_ = &COVersusMenuProcImp::Input;
  return 0;
}

void COVersusMenuProcImp::Draw(VtgContext* context) {
  const CMMenuLinks& l = GetMenuLinks();
  if (!context || !l.isLoadIdle(holder_)) return;
  // Each layer asks for its own packet, with values rising from -0.1 for the windows to 4.0 for
  // the save display, and a null packet skips that layer alone.
  if (VtgPacket* packet = l.newPacket(context, -0.1f)) {
    CMWindowMng* wm = GetWindowMng();
    if (wm) wm->BeginDraw(packet);
    UiPrim__DepthTestOff(packet);
    list_.ForEach([packet](CMWindow* window) { window->Draw(packet); });
    for (CMWindow* entry : entries_)
      if (entry) entry->Draw(packet);
    if (wm) wm->EndDraw(packet);
  }
  l.drawMenuModel(context, 0.5f);
  if (VtgPacket* packet = l.newPacket(context, 1.0f)) {
    const VtgCameraDesc* desc = nullptr;
    const VtgMatrix* view = nullptr;
    if (l.fieldCamera(&desc, &view)) VtgPacket__SetCamera(packet, VtgCamera__Create(context, desc, view));
    l.particleDrawLayer(packet, 1);
  }
  if (VtgPacket* packet = l.newPacket(context, 2.0f)) l.menuDraw(packet, 0);
  if (VtgPacket* packet = l.newPacket(context, 3.0f)) l.particleDrawLayer(packet, 2);
  if (VtgPacket* packet = l.newPacket(context, 4.0f)) {
    if (CMSaveMng* save = GetSaveMng()) save->Draw(packet);
    l.menuDraw(packet, 1);
  }
}
