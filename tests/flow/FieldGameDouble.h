// A field game process that makes nothing, requests nothing and answers
// with nothing: the base of the event tests', the shops' tests' and the event
// fuzz target's processes, which override what they reach.
#pragma once

#include <cstdint>

#include "flow/COFieldGameProc.h"

class FieldGameDouble : public COFieldGameProc {
 public:
  uint32_t Exec() override { return 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  COFieldProc* GetField() override { return nullptr; }
  CMFader* GetFader() override { return nullptr; }
  void SetPlayerControl(uint8_t) override {}
  CTObj* CreateNpc(int32_t, const VtgVector*, float) override { return nullptr; }
  CTObj* CreateStageModel(int32_t, const VtgVector*) override { return nullptr; }
  CTObj* CreateNpc2(int32_t, const VtgVector*, float) override { return nullptr; }
  CTObj* CreatePartyMember(int32_t, const VtgVector*, float) override { return nullptr; }
  void RequestMovie(int32_t) override {}
  void RequestMap(int32_t) override {}
  void SetMapEntry(int32_t) override {}
  void SetFieldEventEntry(int32_t, int32_t, int32_t) override {}
  void LoadEventPack(const char*) override {}
  CTObj* CreateGimmick(int32_t, const VtgVector*, float) override { return nullptr; }
  CMMapData* GetMapData() override { return nullptr; }
  void ClearReservations() override {}
  void ResetReservations() override {}
  void SetMusic(int32_t, int32_t) override {}
  void ReserveSe(int32_t) override {}
  void RequestPlayerElementSe() override {}
  void ResetMusicMode(uint8_t) override {}
  // 16: no movie.
  int32_t GetMovieNumber() override { return 16; }
  int32_t LookupPair(int32_t, int32_t) override { return 0; }
  void RequestExit() override {}
};
