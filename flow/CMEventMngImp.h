// The event manager's implementation: the text of "dvdtest/event.sc1", the
// running event script and the eight watched actors.
#pragma once

#include "flow/CMEventMng.h"

class CTValObj;

class CMEventMngImp final : public CMEventMng {
 public:
  static constexpr int kWatchedActors = 8;
  static constexpr const char* kPath = "dvdtest/event.sc1";

  // Reads kPath; with text set, copies that instead.
  CMEventMngImp(const char* text, uint32_t size, bool fromDisc);
  ~CMEventMngImp() override;

  void SyncPlayerPosition() override;
  uint8_t Update() override;
  void ShrinkSceneObjects() override;
  void Draw(VtgPacket* packet) override;
  void DrawHook(VtgPacket*) override {}  // the field's still pass has nothing of the events to draw
  void DrawExtra(VtgPacket* packet) override { (void)packet; }
  void StartSubEntry(int32_t value) override;
  void StartScenario(int32_t value) override;
  void StartAreaEntry(int32_t value) override;
  void JumpToLabel(int32_t label) override;
  CMEventScript* GetScript() override { return script_; }
  bool TalkToObject(int32_t id) override;
  bool TouchCharacter(int32_t code, bool flag) override;
  bool CheckTriggers(bool confirmPressed) override;
  bool CheckWatches() override;
  bool StartTriggered() override;
  bool CheckQueuedEvent() override;
  bool StartQueued() override;
  bool CanSkip() override;
  bool Skip() override;
  uint8_t IsBusy() override;
  uint8_t ShouldLeaveField() override;
  void ClearVariables() override;
  int32_t GetProgress() override;
  void SetProgress(int32_t value) override;
  int32_t CollectList(CMEventListEntry* out) override;
  void LoadState(uint32_t version, CMBitReader* reader) override;
  void SaveState(CMBitWriter* writer) override;

  void SetWatchedActor(int32_t i, CTValObj* actor);
  void ClearWatchedActors();
  CTValObj* GetWatchedActor(int32_t i) const;

 private:
  CMEventScript* script_ = nullptr;
  char* text_ = nullptr;
  uint32_t textSize_ = 0;
  CTValObj* watched_[kWatchedActors] = {};
};
