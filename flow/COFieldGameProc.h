// The field game process (process id 5) as the event system and the menus
// reach it: the operations after the process slots, in slot order. Field
// play implements it; one instance lives at a time.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

struct VtgVector;
class CMFader;
class CMMapData;
class COFieldProc;
class CTObj;

class COFieldGameProc : public CMProc {
 public:
  virtual COFieldProc* GetField() = 0;  // null while no field exists
  virtual CMFader* GetFader() = 0;
  virtual void SetPlayerControl(uint8_t flag) = 0;
  virtual CTObj* CreateNpc(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual CTObj* CreateStageModel(int32_t kind, const VtgVector* position) = 0;
  virtual CTObj* CreateNpc2(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual CTObj* CreatePartyMember(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual void RequestMovie(int32_t n) = 0;
  virtual void RequestMap(int32_t n) = 0;
  virtual void SetMapEntry(int32_t entry) = 0;
  virtual void SetFieldEventEntry(int32_t i, int32_t label, int32_t entry) = 0;
  virtual void LoadEventPack(const char* name) = 0;
  virtual CTObj* CreateGimmick(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual CMMapData* GetMapData() = 0;
  virtual void ClearReservations() = 0;
  virtual void ResetReservations() = 0;
  virtual void SetMusic(int32_t kind, int32_t n) = 0;
  virtual void ReserveSe(int32_t n) = 0;
  virtual void RequestPlayerElementSe() = 0;
  virtual void ResetMusicMode(uint8_t force) = 0;
  virtual int32_t GetMovieNumber() = 0;
  virtual int32_t LookupPair(int32_t a, int32_t b) = 0;
  virtual void RequestExit() = 0;

  // The living instance or null; the implementation sets and clears it.
  static COFieldGameProc* GetInstance();
  static void SetInstance(COFieldGameProc* proc);
};
