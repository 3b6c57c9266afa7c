// Test doubles of the field and the map data holder for the event system's
// tests: they answer with fields a test sets and record every change as text.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/COFieldProc.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/common/MapLocationStandIn.h"

// Stands in for the map data holder and the field, so that event code can run without a loaded
// map. A test sets the public fields, the overrides answer from them, and setters store what they
// are given for the test to read back. Some calls are also written to a log, which is null until a
// test sets it; without one the doubles still answer.
class CMMapDataStandIn final : public CMMapData {
 public:
  CMMapLocation* GetLocation() override { return &location; }
  uint8_t GetFlag7() override { return flag7; }
  void SetFlag7(uint8_t on) override {
    // A nonzero value is stored as 1, so the log shows 0 or 1.
    flag7 = on ? 1 : 0;
    if (log) log->Add("map.SetFlag7(%d)", flag7);
  }
  CMPictureLink* BuildPictureChain() override { return chain; }
  uint32_t* GetFlags() override { return &flags; }
  void SetEventWord(int16_t value) override { eventWord = value; }
  int16_t GetEventWord() override { return eventWord; }
  CMMapLocationStandIn location;
  uint32_t flags = 0;
  int16_t eventWord = -1;
  uint8_t flag7 = 0;
  CMPictureLink* chain = nullptr;
  CMCallLog* log = nullptr;
};

// Publishes itself as the current field while it lives.
class COFieldProcStandIn final : public COFieldProcDouble {
 public:
  COFieldProcStandIn() { SetFieldProc(this); }
  ~COFieldProcStandIn() override {
    if (GetFieldProc() == this) SetFieldProc(nullptr);
  }
  bool IsSettled() override { return settled; }
  bool HasActiveEnemies() override { return activeEnemies; }
  int32_t CountAlertedEnemies() override { return alertedEnemies; }
  CTObj* FindObjectByKind(uint32_t kind) override {
    if (log) log->Add("field.FindObjectByKind(%u)", kind);
    // The query is logged above whether or not it matches. With the defaults, kind 0 matches but
    // still answers null.
    return kind == foundKind ? found : nullptr;
  }
  CMWindow* GetNaviMapWindow() override { return naviMap; }
  void SetResult(int32_t code) override { result = code; }
  void LoadCharacterPack(int32_t character) override {
    if (log) log->Add("field.LoadCharacterPack(%d)", character);
  }
  void SetPictureChain(CMPictureLink* head) override {
    pictureChain = head;
    if (log) log->Add("field.SetPictureChain()");
  }
  bool settled = true;
  bool activeEnemies = false;
  int32_t alertedEnemies = 0;
  uint32_t foundKind = 0;
  CTObj* found = nullptr;
  CMWindow* naviMap = nullptr;
  int32_t result = 1;
  CMPictureLink* pictureChain = nullptr;
  CMCallLog* log = nullptr;
};
