// The data menu's states, events, save-data operations and draw.
#include "flow/CODataMenuProc.h"

#include <cstring>

#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowCommandMenu.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowSaveConfirm.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Set by each constructor, so the newest menu wins; the destructor clears it only while it still
// points at the dying object.
CODataMenuProcImp* g_instance = nullptr;

// Operation numbers handed to the save manager's Start; the save one also makes StartOperation
// build the texts.
constexpr int32_t kOpLoad = 3, kOpSave = 4;
constexpr int32_t kTextBytes = 256;

template <class W>
void DeleteWindow(W*& w) {
  // The pointer is taken by reference and cleared, so a second call on the same window does
  // nothing.
  delete w;
  w = nullptr;
}

// A packet of the menus' draws; with the field's camera when asked and a
// field exists.
VtgPacket* MenuPacket(VtgContext* context, float key, bool fieldCamera) {
  // When no packet can be had the camera is skipped and null returned, which is why MenuDraw tests
  // each packet by itself.
  const CMMenuLinks& l = GetMenuLinks();
  VtgPacket* packet = l.newPacket(context, key);
  const VtgCameraDesc* desc = nullptr;
  const VtgMatrix* view = nullptr;
  if (packet && fieldCamera && l.fieldCamera(&desc, &view))
    VtgPacket__SetCamera(packet, VtgCamera__Create(context, desc, view));
  return packet;
}

}  // namespace

// clang-format off
const CODataMenuProcImp::Row CODataMenuProcImp::kRows[kStates] = {
    /* closed */ {&CODataMenuProcImp::Nothing, &CODataMenuProcImp::Nothing, &CODataMenuProcImp::Nothing, nullptr, &CODataMenuProcImp::Nothing},
    /* menu */ {&CODataMenuProcImp::EnterMenu, &CODataMenuProcImp::WindowInput, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::Nothing},
    /* menu again */ {&CODataMenuProcImp::Nothing, &CODataMenuProcImp::WindowInput, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::Nothing},
    /* closing */ {&CODataMenuProcImp::EnterClosing, &CODataMenuProcImp::Nothing, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::LeaveClosing},
    /* load */ {&CODataMenuProcImp::EnterLoad, &CODataMenuProcImp::WindowInput, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::EndOperation},
    /* save */ {&CODataMenuProcImp::EnterSave, &CODataMenuProcImp::WindowInput, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::EndOperation},
    /* leave confirmation */ {&CODataMenuProcImp::EnterLeaveConfirm, &CODataMenuProcImp::WindowInput, &CODataMenuProcImp::Windows, &CODataMenuProcImp::MenuDraw, &CODataMenuProcImp::Nothing},
};
// clang-format on

CODataMenuProc* CODataMenuProc::Factory(int32_t kind) {
  if (kind == 0) return new CODataMenuProcImp;
  if (kind == 1) return new COResidentLoadProcImp;
  // Any other kind gives null, so the caller has to test the result.
  return nullptr;
}

CODataMenuProcImp::CODataMenuProcImp() { g_instance = this; }

// Each row's member is copied out before the call: gcc's bounds check of a
// table index inside a member-pointer call reads a clobbered index.
int32_t CODataMenuProcImp::Call(Entry CODataMenuProcImp::Row::*which) {
  const Entry entry = kRows[state_].*which;
  return (this->*entry)();
}

CODataMenuProcImp::~CODataMenuProcImp() {
  // The current state's leave entry runs while the windows still exist: leaving a load or save
  // shows the command menu's header again and destroys the save manager.
  Call(&Row::leave);
  DeleteWindows();
  GetMenuLinks().menuClose();
  if (g_instance == this) g_instance = nullptr;
}

CODataMenuProcImp* CODataMenuProcImp::GetInstance() { return g_instance; }

void CODataMenuProcImp::DeleteWindows() {
  DeleteWindow(dialog_);
  DeleteWindow(commandMenu_);
}

// Leave runs under the old state and enter under the new one. Entering the current state again is
// not filtered out: StartSave during a save ends that operation and starts another. Numbers
// outside the table are ignored.
void CODataMenuProcImp::ChangeState(int32_t n) {
  if (n < 0 || n >= kStates) return;
  Call(&Row::leave);
  state_ = n;
  Call(&Row::enter);
}

uint32_t CODataMenuProcImp::Exec() { return static_cast<uint32_t>(Call(&Row::exec)); }

void CODataMenuProcImp::Draw(VtgContext* context) {
  // The closed row has a null draw entry, so a closed menu draws nothing.
  if (DrawEntry draw = kRows[state_].draw) (this->*draw)(context);
}

int32_t CODataMenuProcImp::HandleInput() { return Call(&Row::input); }

bool CODataMenuProcImp::IsBackdropActive() { return commandMenu_ && commandMenu_->IsFaderActive(); }

bool CODataMenuProcImp::IsBackdropFull() { return commandMenu_ && commandMenu_->IsFaderCovered(); }

// From closed, the leaving flag picks the confirmation instead of the menu. From closing, the old
// command menu is deleted and a new one opened. In the other states the call has no effect.
void CODataMenuProcImp::Open() {
  if (state_ == kClosed)
    ChangeState(leaving_ ? kLeaveConfirm : kMenu);
  else if (state_ == kClosing)
    ChangeState(kMenu);
}

void CODataMenuProcImp::Close() {
  // Only the two menu states can be closed this way; a load, a save or the leave confirmation
  // carries on.
  if (state_ == kMenu || state_ == kMenuAgain) ChangeState(kClosing);
}

// Gives 0 until the save manager has finished, and also for a finished result of 0. Result 12 is
// decided by the status word: success there counts as done (1), anything else as stopped (3). It
// has to be read before the state is left, because EndOperation destroys the manager.
int32_t CODataMenuProcImp::PollSaveOutcome() {
  CMSaveMng* save = GetSaveMng();
  if (!save || save->GetState() != CMSaveMng::kFinished) return 0;
  switch (save->GetResult()) {
    case CMSaveMng::kSuccess:
      return 1;
    case 0:
      return 0;
    case 12:
      return save->GetSaveDataStatusWord() == CMSaveMng::kSuccess ? 1 : 3;
    default:
      return 2;
  }
}

CMWindow* CODataMenuProcImp::Front() const {
  // The command menu goes before the dialog; WindowInput and Windows choose in the same order.
  if (commandMenu_) return commandMenu_;
  return dialog_;
}

int32_t CODataMenuProcImp::EnterMenu() {
  // A menu still held (closing reopened) would stay in the pool for ever.
  DeleteWindow(commandMenu_);
  commandMenu_ = new CMWindowCommandMenu;
  if (commandMenu_) commandMenu_->Open();
  return 0;
}

int32_t CODataMenuProcImp::EnterClosing() {
  // The window is only told to close and is kept, because Windows and MenuDraw go on using it
  // until LeaveClosing deletes it.
  if (commandMenu_) commandMenu_->Close();
  return 0;
}

int32_t CODataMenuProcImp::LeaveClosing() {
  DeleteWindow(commandMenu_);
  return 0;
}

int32_t CODataMenuProcImp::EnterLoad() { return StartOperation(kOpLoad); }

int32_t CODataMenuProcImp::EnterSave() { return StartOperation(kOpSave); }

// Shared by the load and save states. Without a save manager or a save image nothing is started,
// yet the state remains and EndOperation still runs when it is left.
int32_t CODataMenuProcImp::StartOperation(int32_t op) {
  if (commandMenu_) commandMenu_->HideHeader();
  CreateSaveMng();
  CMSaveMng* save = GetSaveMng();
  CMSaveImage* image = GetProcMng() ? GetProcMng()->GetSaveImage() : nullptr;
  if (!save || !image) return 0;
  const char* shown = nullptr;
  if (op == kOpSave) {
    // The title, the save-data title and the detail, 256 bytes each.
    static char texts[3 * kTextBytes];
    // The buffer is static, so the pointer given to Start outlives this call while Windows keeps
    // updating the operation. It is cleared so that no rest of an earlier, longer text remains.
    std::memset(texts, 0, sizeof texts);
    image->MakeTitleText(texts, kTextBytes);
    image->MakeSavedataTitleText(texts + kTextBytes, kTextBytes);
    image->MakeDetailText(texts + 2 * kTextBytes, kTextBytes);
    shown = texts;
  }
  save->Start(op, 0, image->GetData(), image->GetDataSize(), shown);
  return 0;
}

// Undoes StartOperation: the header comes back and the save manager goes.
int32_t CODataMenuProcImp::EndOperation() {
  if (commandMenu_) commandMenu_->ShowHeader();
  DestroySaveMng();
  return 0;
}

int32_t CODataMenuProcImp::EnterLeaveConfirm() {
  DeleteWindow(dialog_);
  dialog_ = new CMWindowSaveConfirm;
  return 0;
}

int32_t CODataMenuProcImp::WindowInput() {
  if (commandMenu_) return commandMenu_->Input();
  return dialog_ ? dialog_->Step() : 0;
}

// The exec entry of each state but closed. The window's result is what Exec returns to the owner,
// and the save manager is stepped here too, so an operation advances only while Exec is being
// called.
int32_t CODataMenuProcImp::Windows() {
  const CMMenuLinks& l = GetMenuLinks();
  l.menuUpdate();
  if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
  int32_t result = 0;
  if (commandMenu_)
    result = commandMenu_->Update();
  else if (dialog_)
    result = dialog_->Update();
  if (CMSaveMng* save = GetSaveMng()) save->Update();
  return result;
}

void CODataMenuProcImp::MenuDraw(VtgContext* context) {
  if (!context) return;
  const CMMenuLinks& l = GetMenuLinks();
  if (VtgPacket* packet = MenuPacket(context, -0.1f, false)) {
    CMWindowMng* wm = GetWindowMng();
    if (wm) wm->BeginDraw(packet);
    if (CMWindow* w = Front()) w->Draw(packet);
    if (wm) wm->EndDraw(packet);
  }
  l.drawMenuModel(context, 0.5f);
  // The two particle layers ask for the field's camera; the window and menu packets go without it.
  if (VtgPacket* packet = MenuPacket(context, 1.0f, true)) l.particleDrawLayer(packet, 1);
  if (VtgPacket* packet = MenuPacket(context, 2.0f, false)) l.menuDraw(packet, 0);
  l.drawMenuModel2(context, 2.5f);
  if (VtgPacket* packet = MenuPacket(context, 3.0f, true)) l.particleDrawLayer(packet, 2);
  if (VtgPacket* packet = MenuPacket(context, 4.0f, false)) {
    // The save manager draws first, then menu layer 1 into the same packet.
    if (CMSaveMng* save = GetSaveMng()) save->Draw(packet);
    l.menuDraw(packet, 1);
  }
}
