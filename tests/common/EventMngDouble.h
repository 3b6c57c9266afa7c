// An event manager whose answers a test sets: what starts, shows or saves
// something goes into the log, and the message list it collects is the
// test's.
#pragma once

#include <cstdint>
#include <vector>

#include "core/CMBitStream.h"
#include "core/CMCallLog.h"
#include "flow/CMEventMng.h"

// Feeds a caller scripted answers and writes what it asks into a log shared with the test's other
// doubles, so that the order between them can be checked. The test sets the public fields, runs
// the caller, then reads the log; Reset brings the fields back to their defaults between cases.
// The answers are independent of the calls: starting an event doesn't make the manager busy.
class CMEventMngDouble final : public CMEventMng {
 public:
  // The log is borrowed and used without a null check, so it must be given and must outlive this
  // object.
  explicit CMEventMngDouble(CMCallLog* log) : log_(log) {}
  // Repeats the defaults of the field initialisers below, so a change there must be made here too.
  // The log and its lines are left alone.
  void Reset() {
    update = 0, leave = 0;
    triggers = watches = queued = canSkip = false;
    startTriggered = startQueued = talk = true;
    list.clear();
    listCount = -1;
  }
  void SyncPlayerPosition() override {}
  uint8_t Update() override { return update; }
  void ShrinkSceneObjects() override {}
  void Draw(VtgPacket*) override {}
  void DrawExtra(VtgPacket*) override {}
  void DrawHook(VtgPacket*) override { log_->Add("events.DrawHook()"); }
  void StartSubEntry(int32_t v) override { log_->Add("events.StartSubEntry(%d)", v); }
  void StartScenario(int32_t v) override { log_->Add("events.StartScenario(%d)", v); }
  void StartAreaEntry(int32_t v) override { log_->Add("events.StartAreaEntry(%d)", v); }
  void JumpToLabel(int32_t label) override { log_->Add("events.JumpToLabel(%d)", label); }
  CMEventScript* GetScript() override { return nullptr; }
  bool TalkToObject(int32_t id) override {
    log_->Add("events.TalkToObject(%d)", id);
    return talk;
  }
  bool TouchCharacter(int32_t, bool) override { return false; }
  bool CheckTriggers(bool) override { return triggers; }
  bool CheckWatches() override { return watches; }
  bool StartTriggered() override { return startTriggered; }
  bool CheckQueuedEvent() override { return queued; }
  bool StartQueued() override { return startQueued; }
  bool CanSkip() override { return canSkip; }
  // Answers true whatever canSkip says; asking CanSkip first is the caller's part.
  bool Skip() override {
    log_->Add("events.Skip()");
    return true;
  }
  uint8_t IsBusy() override { return 0; }
  uint8_t ShouldLeaveField() override { return leave; }
  void ClearVariables() override {}
  int32_t GetProgress() override { return 0; }
  void SetProgress(int32_t) override {}
  // Copies at most 32 entries, so `out` needs room for as many as the list holds up to that. The
  // count is separate and not cut: 40 entries copy 32 and answer 40, and listCount = 0 answers 0
  // though entries were copied.
  int32_t CollectList(CMEventListEntry* out) override {
    for (size_t i = 0; i < list.size() && i < 32; ++i) out[i] = list[i];
    return listCount < 0 ? static_cast<int32_t>(list.size()) : listCount;
  }
  // Takes eight bits, as many as SaveState writes, so whatever follows in the stream stays
  // aligned. After a matching save the line ends in 90 (0x5a); a null reader gives 0.
  void LoadState(uint32_t version, CMBitReader* reader) override {
    log_->Add("events.LoadState(%u) %u", version, reader ? reader->ReadBits(8) : 0u);
  }
  void SaveState(CMBitWriter* writer) override {
    log_->Add("events.SaveState()");
    if (writer) writer->WriteBits(0x5a, 8);
  }

  uint8_t update = 0;
  uint8_t leave = 0;
  bool triggers = false, watches = false, queued = false, canSkip = false;
  bool startTriggered = true, startQueued = true, talk = true;
  std::vector<CMEventListEntry> list;  // what CollectList hands out, 32 at the most
  int32_t listCount = -1;              // what it answers; below 0, the list's size

 private:
  CMCallLog* log_;
};
