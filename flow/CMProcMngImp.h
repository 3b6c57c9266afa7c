// The process manager's one implementation (included only inside flow/ and by
// tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/CMPadMng.h"
#include "flow/CMProcMng.h"
#include "flow/CMSequenceImp.h"
#include "graphics/CMLoadMng.h"
#include "graphics/CMScreenshot.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSoundMng.h"
#include "ui/CMFader.h"
#include "ui/CMTelop.h"

// What a row of the factory table makes: a process, or null for an id that
// has no process (yet). The manager is passed for the parameters.
using CMProcFactoryFn = CMProc* (*)(class CMProcMngImp& mng);

class CMProcMngImp final : public CMProcMng {
 public:
  CMProcMngImp();
  ~CMProcMngImp() override;

  uint8_t Step() override;
  void Draw() override;
  void EndFrame() override;
  void FlipFrame() override;
  void ChangeProcess(int32_t id) override;
  void DeleteProcess() override;
  void SetPendingProcess(int32_t id) override { pendingId_ = id; }
  VtgContext* GetVtgContext() override { return context_; }
  void SetVtgContext(VtgContext* context) override { context_ = context; }
  void SetQuit(uint8_t flag) override { quit_ = flag; }
  void SetScreenshotParam(uint32_t value) override { screenshotParam_ = value; }
  void TakeScreenshot() override;
  uint8_t GetAreaId() override { return areaId_; }
  void SetAreaId(uint8_t id) override { areaId_ = id; }
  uint8_t GetMapNo() override { return mapNo_; }
  void SetMapNo(uint8_t no) override { mapNo_ = no; }
  uint8_t GetStartParam() override { return startParam_; }
  void SetStartParam(uint8_t value) override { startParam_ = value; }
  uint32_t GetEventEntry() override { return scenarioProgress_; }
  void SetEventEntry(uint32_t value) override { scenarioProgress_ = value; }
  void Nop() override {}
  CMFader* GetFader() override { return &fader_; }
  void SetAutoScreenshot(uint8_t flag) override { autoScreenshot_ = flag; }
  CMSequence* GetSequence() override { return &sequence_; }
  CMLoadMng* GetLoadMng() override { return &loader_; }
  CMLoadMng* GetLoadMng2() override { return &loader_; }
  bool ShowCaption(int32_t id) override;
  CMTelop* GetCaption() override { return caption_; }
  CMBgmStack* GetBgmStack() override { return bgmStack_; }
  CMSeBankStack* GetSeBankStack() override { return seBankStack_; }
  void SetMovieNumber(uint32_t n) override { movieNumber_ = n; }
  CMProc* GetTitleProc() override { return currentId_ == kProcTitle ? current_ : nullptr; }
  CMSaveImage* GetSaveImage() override { return saveImage_; }
  void LoadState(uint32_t version, CMBitReader* a, CMBitReader* b) override;
  void SaveState(CMBitWriter* a, CMBitWriter* b) override;
  void StartNewGame() override;
  void LoadGame() override {
    if (saveImage_) saveImage_->DoLoad(0);
  }
  uint8_t SwapByteFlag(uint8_t value) override;
  uint8_t SetLoadingMark(uint8_t on) override;

  // Read by the factory rows.
  uint32_t GetMovieNumber() const { return movieNumber_; }
  int32_t GetCurrentId() const { return currentId_; }
  int32_t GetPendingId() const { return pendingId_; }
  CMProc* GetCurrentProc() const { return current_; }
  uint32_t GetFrameCounter() const { return frameCounter_; }
  void SetFrameCounter(uint32_t n) { frameCounter_ = n; }
  // A screenshot at the next TakeScreenshot, as the automatic flag gives.
  void RequestScreenshot() { screenshotRequest_ = 1; }
  uint8_t GetQuit() const { return quit_; }
  // The real pad as the last Step copied it for the debug keys.
  const CMPadState& GetRealPadCopy() const { return realPad_; }

  // "vosk%05d.bmp" for the counter, bounded by size.
  static void FormatScreenshotName(char* out, size_t size, uint32_t counter);

  // The id -> factory table, one row per id 1..34. Tests put fake processes
  // in a row; the previous factory is returned.
  static constexpr int32_t kMaxId = 34;
  static CMProcFactoryFn OverrideFactory(int32_t id, CMProcFactoryFn fn);

  // The first Step runs what make returns, a process that no id names
  // (development screens), instead of what the sequence would choose.
  void SetStartProcess(std::function<CMProc*()> make);
  // The first Step changes to id instead of what the sequence would choose
  // (the sequence is stopped), then calls SetParam(param) when hasParam.
  void SetStartProcess(int32_t id, bool hasParam, uint32_t param);
  // --draw-debug: Draw also calls the current process's DrawDebug after its
  // Draw (off by default, as on the console).
  void SetDrawDebug(bool on) { drawDebug_ = on; }

 private:
  CMProc* CreateById(int32_t id);
  // Runs fn on the current process with switches held back until it returns.
  template <class Fn>
  auto GuardedCall(Fn&& fn);
  void ApplyDeferred();
  void DrawOverlays();  // the fader's and the caption's packets

  uint8_t screenshotRequest_ = 0;
  uint8_t autoScreenshot_ = 0;
  uint8_t quit_ = 0;
  uint8_t executedSinceDraw_ = 0;
  uint8_t spareFlag_ = 1;
  uint8_t loadingMark_ = 0;
  uint8_t areaId_ = 0;
  uint8_t mapNo_ = 0;
  uint8_t startParam_ = 0;
  uint32_t scenarioProgress_ = 0;
  uint32_t frameCounter_ = 0;
  uint32_t screenshotParam_ = 0;
  float stepAccumulator_ = 0.0f;
  CMPadState realPad_;
  int32_t currentId_ = 3;
  int32_t pendingId_ = 0;
  CMProc* current_ = nullptr;
  VtgContext* context_ = nullptr;
  CMScreenShotWriter* screenshotWriter_ = nullptr;
  CMTelop* caption_ = nullptr;
  CMFaderImp fader_;
  CMSequenceImp sequence_;
  CMLoadMngImp loader_;
  // Made by the factories the start-up binds (iface/); null in a program
  // that binds none.
  CMBgmStack* bgmStack_;
  CMSeBankStack* seBankStack_;
  uint32_t movieNumber_ = 0;
  CMSaveImage* saveImage_;

  // A switch asked for while the current process's own Exec, Draw or EndFrame
  // runs would delete it under its feet: it waits here until the call returns.
  int32_t inProcessCall_ = 0;
  bool deferredSwitch_ = false;
  bool deferredDelete_ = false;
  int32_t deferredId_ = 0;

  std::function<CMProc*()> startMake_;
  int32_t startId_ = 0;
  bool hasStartParam_ = false;
  uint32_t startParam2_ = 0;
  uint32_t lastExitCode_ = 0;
  bool drawDebug_ = false;  // the previous step's, for the process trace
};
