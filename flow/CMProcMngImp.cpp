// The process manager: per-frame step, draw, end of frame and flip, process
// switching, the parameters processes leave each other, and save state.
#include "flow/CMProcMngImp.h"

#include <cstdio>

#include "core/CMBitStream.h"
#include "core/CMHeapMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/DebugFlags.h"
#include "core/PowerState.h"
#include "core/Trace.h"
#include "flow/CMEventMng.h"
#include "flow/CMProc.h"
#include "flow/CMSaveChooser.h"
#include "graphics/CMDisplayMng.h"
#include "ui/UiPrim.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

namespace {

CMProcMngImp* g_procMng = nullptr;

constexpr uint16_t kFastStepBits = 0x0800 | 0x0200;

}  // namespace

// A second call keeps the manager that is already there, along with its state.
void CMProcMng::Create() {
  if (!g_procMng) g_procMng = new CMProcMngImp;
}

void CMProcMng::Destroy() {
  delete g_procMng;
  g_procMng = nullptr;
}

CMProcMng* GetProcMng() { return g_procMng; }
VtgContext* GetVtgContext() { return g_procMng ? g_procMng->GetVtgContext() : nullptr; }
CMSequence* GetSequence() { return g_procMng ? g_procMng->GetSequence() : nullptr; }

CMProcMngImp::CMProcMngImp()
    : screenshotWriter_(CMScreenShotWriter::Factory()),
      bgmStack_(NewBgmStack()),
      seBankStack_(NewSeBankStack()),
      saveImage_(NewSaveImage()) {
  // Here the sequence stays unstarted and the language screen is left pending: the first FlipFrame
  // creates it.
  if (GetSystemConfig()->GetLanguage() >= 4)
    pendingId_ = kProcLanguageSelect;
  else
    sequence_.Start(0);
}

// The process goes before the save image and the sound stacks, so its destructor can still reach
// them through the manager.
CMProcMngImp::~CMProcMngImp() {
  delete caption_;
  delete screenshotWriter_;
  delete current_;
  delete saveImage_;
  delete seBankStack_;
  delete bgmStack_;
}

// Counts how deep the calls into the process are. Leave's destructor runs after fn's result has
// been formed, on every return path, and only the outermost call applies what was held back.
template <class Fn>
auto CMProcMngImp::GuardedCall(Fn&& fn) {
  ++inProcessCall_;
  struct Leave {
    CMProcMngImp* m;
    ~Leave() {
      if (--m->inProcessCall_ == 0) m->ApplyDeferred();
    }
  } leave{this};
  return fn();
}

// The count is back at zero, so both calls below act at once. A switch wins over a delete,
// whichever was asked for first, because ChangeProcess deletes the old process anyway. The flags
// are cleared beforehand so that a request made during the switch is not lost or repeated.
void CMProcMngImp::ApplyDeferred() {
  if (deferredSwitch_) {
    deferredSwitch_ = false;
    deferredDelete_ = false;
    ChangeProcess(deferredId_);
  } else if (deferredDelete_) {
    deferredDelete_ = false;
    DeleteProcess();
  }
}

// Clearing the pending id matters as much as stopping the sequence: a language screen left by the
// constructor would otherwise replace this process at the next FlipFrame.
void CMProcMngImp::SetStartProcess(int32_t id, bool hasParam, uint32_t param) {
  startId_ = id;
  hasStartParam_ = hasParam;
  startParam2_ = param;
  pendingId_ = 0;
  sequence_.Stop();
}

void CMProcMngImp::SetStartProcess(std::function<CMProc*()> make) {
  startMake_ = std::move(make);
  pendingId_ = 0;
  sequence_.Stop();
}

uint8_t CMProcMngImp::Step() {
  // The maker is moved out before it runs, so it is used for one Step only.
  if (startMake_) {
    std::function<CMProc*()> make = std::move(startMake_);
    startMake_ = nullptr;
    DeleteProcess();
    currentId_ = 0;  // no id names it; 3 would keep it from screenshots
    current_ = make();
  }
  if (startId_ != 0) {
    int32_t id = startId_;
    startId_ = 0;
    ChangeProcess(id);
    // The factory may have made nothing, so the parameter is passed only to a process that exists.
    if (hasStartParam_ && current_) {
      TraceLine(TraceTopic::kProcess, "param=%u", startParam2_);
      current_->SetParam(startParam2_);
    }
  }
  sequence_.Step();
  loader_.Run();

  // The debug keys read the real pad even while slot 0 replays a recording.
  realPad_ = CMPadState();
  if (CMPadMng* padMng = GetPadMng()) {
    padMng->Update();
    realPad_ = *padMng->GetSource(0);
  }
  const CMPadState& pad = realPad_;
  if (IsDebugFlagSet(7) || autoScreenshot_) screenshotRequest_ = 1;
  if ((pad.buttons.current & kPadL) && (pad.buttons.pressed & kPadSelect)) GetHeapMng()->DebugHook();

  float increment = 1.0f;
  // Both bits must be held. An increment of 4.0 runs the loop below four times before the next
  // Draw, 1.0 runs it once.
  if ((pad.buttons.current & kFastStepBits) == kFastStepBits || IsDebugFlagSet(6)) increment = 4.0f;
  stepAccumulator_ += increment;
  while (stepAccumulator_ >= 1.0f) {
    stepAccumulator_ -= 1.0f;
    fader_.Update();
    if (caption_ && caption_->Update()) {
      delete caption_;
      caption_ = nullptr;
    }
    if (current_) {
      // Cleared ahead of every Exec, so a process has to set it again in each step to keep it on.
      g_powerState.fieldActive = 0;
      // When this returns, a switch asked for inside Exec has already happened: current_ may be
      // another process or null, and the next pass of the loop works with that one.
      uint32_t code = GuardedCall([&] { return current_->Exec(); });
      executedSinceDraw_ = 1;
      // A code that repeats is traced once, but the sequence is told of it after every step that
      // returns it.
      if (code != 0 && code != lastExitCode_) TraceLine(TraceTopic::kProcess, "exit=%u", code);
      lastExitCode_ = code;
      if (code != 0) sequence_.OnProcessExit(code);
    }
  }
  return quit_;
}

void CMProcMngImp::Draw() {
  if (context_) VtgContext__BeginFrame(context_);
  // A process is drawn only if a step has run since the last Draw.
  if (current_ && executedSinceDraw_) {
    executedSinceDraw_ = 0;
    GuardedCall([&] { current_->Draw(context_); });
    // current_ is tested again because the Draw just made may have ended in a deferred switch or
    // delete.
    if (drawDebug_ && current_) GuardedCall([&] { current_->DrawDebug(context_); });
  }
  if (context_) DrawOverlays();
  if (CMDisplayMng* display = GetDisplayMng()) display->DrawNoticeIcon(context_);
  if (context_) VtgContext__EndFrame(context_);
}

void CMProcMngImp::DrawOverlays() {
  VtgPacket* packet = VtgPacket__Create(context_, 0.0f);
  if (!packet) return;
  UiPrim__DepthTestOff(packet);
  VtgStateDesc desc{};
  desc.orderKey = 1.0f;
  VtgPacket__SetState(packet, VtgPacket__GetStateBlock(packet, &desc));
  fader_.Draw(packet);
  if (CMSaveChooser* chooser = GetSaveChooser()) chooser->Draw(packet);
  VtgPacket* captionPacket = VtgPacket__Create(context_, 0.0f);
  if (caption_ && captionPacket) caption_->Draw(captionPacket);
}

void CMProcMngImp::EndFrame() {
  if (current_) GuardedCall([&] { current_->EndFrame(); });
}

void CMProcMngImp::FlipFrame() {
  if (quit_) return;
  // A pending switch takes the place of the flip: the frame counter stands still and the display's
  // BeginFrame is not called. The id is cleared first, so one set while the new process is being
  // made survives to the next flip.
  if (pendingId_ != 0) {
    int32_t id = pendingId_;
    pendingId_ = 0;
    ChangeProcess(id);
    return;
  }
  ++frameCounter_;
  if (CMDisplayMng* display = GetDisplayMng()) display->BeginFrame(context_);
}

void CMProcMngImp::DeleteProcess() {
  if (inProcessCall_ > 0) {
    deferredDelete_ = true;
    return;
  }
  CMProc* proc = current_;
  // Detached before the delete, so a destructor that asks the manager for the current process
  // finds none.
  current_ = nullptr;
  if (proc) {
    // The graphics engine has finished each list by the time the frame loop
    // runs again (the display manager syncs every frame), so there is nothing
    // in flight to wait for here.
    delete proc;
    GetHeapMng()->DebugHook();
  }
  // A caption does not outlive the process it was shown over, even when that process is null.
  delete caption_;
  caption_ = nullptr;
}

// While a call into the process is running, only the last id asked for is kept. Asking for the id
// already current still deletes the process and makes a new one.
void CMProcMngImp::ChangeProcess(int32_t id) {
  if (inProcessCall_ > 0) {
    deferredSwitch_ = true;
    deferredId_ = id;
    return;
  }
  DeleteProcess();
  const int32_t previous = currentId_;
  // Set before CreateById, which may overwrite it: id 11 ends up recorded as 30, so going from 30
  // to 11 rebuilds the process without a switch trace.
  currentId_ = id;
  lastExitCode_ = 0;
  current_ = CreateById(id);
  if (currentId_ != previous) TraceLine(TraceTopic::kProcess, "switch=%d", currentId_);
}

void CMProcMngImp::TakeScreenshot() {
  if (!screenshotWriter_ || !screenshotRequest_) return;
  // The request is used up even when the current id keeps the picture from being written.
  screenshotRequest_ = 0;
  if (currentId_ == 3) return;
  char name[32];
  FormatScreenshotName(name, sizeof name, frameCounter_);
  screenshotWriter_->Write(name, screenshotParam_);
}

void CMProcMngImp::FormatScreenshotName(char* out, size_t size, uint32_t counter) {
  // Five digits are a minimum, not a limit: 42 gives vosk00042.bmp and 123456 gives
  // vosk123456.bmp.
  std::snprintf(out, size, "vosk%05u.bmp", counter);
}

bool CMProcMngImp::ShowCaption(int32_t id) {
  CMHeapMng* heap = GetHeapMng();
  // The heap's direction is shared state: it is changed for the caption's delete and create, then
  // put back for everyone else.
  uint32_t direction = heap->direction;
  heap->direction = 1;
  delete caption_;
  caption_ = CMTelop::Create(id);
  heap->direction = direction;
  return caption_ != nullptr;
}

void CMProcMngImp::SaveState(CMBitWriter* a, CMBitWriter* b) {
  uint32_t progress = scenarioProgress_;
  CMEventMng* events = GetEventMng();
  // With a script loaded, the event manager's progress is saved in place of the stored one.
  // LoadState must read these three fields in the same order.
  if (events && events->GetScript()) progress = static_cast<uint32_t>(events->GetProgress());
  a->WriteBits(progress, 8);
  a->WriteBits(areaId_, 8);
  a->WriteBits(mapNo_, 8);
  if (current_) current_->SaveState(a, b);
}

void CMProcMngImp::LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) {
  scenarioProgress_ = a->ReadBits(8);
  areaId_ = static_cast<uint8_t>(a->ReadBits(8));
  mapNo_ = static_cast<uint8_t>(a->ReadBits(8));
  // The area id has to be read before this, since the factory row for the game host takes it from
  // the manager.
  ChangeProcess(kProcGameHost);
  if (current_) current_->LoadState(version, a, b);
  CMEventMng* events = GetEventMng();
  if (saveImage_ && saveImage_->ReadHeader()) {
    if (events) events->StartScenario(0);
  } else if (events) {
    events->StartAreaEntry(areaId_);
  }
}

void CMProcMngImp::StartNewGame() {
  if (saveImage_) saveImage_->SetClearCount(0);
  // Reset before the switch, because the factory row for a new game reads the progress as its
  // entry.
  scenarioProgress_ = 0;
  ChangeProcess(kProcGameHostNew);
}

uint8_t CMProcMngImp::SwapByteFlag(uint8_t value) {
  uint8_t previous = spareFlag_;
  spareFlag_ = value;
  return previous;
}

uint8_t CMProcMngImp::SetLoadingMark(uint8_t on) {
  if (CMDisplayMng* display = GetDisplayMng()) {
    if (on)
      display->StartNoticeIcon();
    else
      display->StopNoticeIcon();
  }
  // The old value is returned so that a caller can put it back; it is kept even without a display
  // manager.
  uint8_t previous = loadingMark_;
  loadingMark_ = on;
  return previous;
}
