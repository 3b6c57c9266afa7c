// The field, map data holder, movie
// process and service links of COFieldPlay.h with the smallest behaviour: the
// holder goes idle one step after a load, the field returns the codes a test
// scripts, a movie "plays" for a few frames, and every call is recorded in the
// log a test hands over. The start-up binds every row to its owner; the field
// play tests bind these (BindFieldPlay(FieldPlayLinksStandIn())).
#pragma once

#include <cstdint>
#include <deque>

#include "core/CMBitStream.h"
#include "core/CMCallLog.h"
#include "flow/CMProc.h"
#include "flow/COFieldPlay.h"
#include "iface/CMMapDataSave.h"
#include "iface/CTValObj.h"
#include "tests/common/MapLocationStandIn.h"
#include "tests/common/SilentField.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgMath.h"

// What the stand-ins answer; a test sets it (Reset gives the defaults).
struct FieldPlayStandInWorld {
  CMCallLog* log = nullptr;
  int32_t gameMode = 0;
  uint32_t playerFlags = 0;
  uint8_t playerBattleByte = 0;
  int32_t playerElement = -1;
  int32_t currentMusic = 45;
  bool musicFading = false;
  int32_t movieFrames = 3;  // frames a movie "plays"
  // The field brings the player; the start-up hands the player stand-in's.
  void (*makePlayer)() = nullptr;
  // Called while the field is being destroyed, once `field` no longer points at it.
  void (*dropPlayer)() = nullptr;
  class COFieldPlayStandIn* field = nullptr;  // the living ones, or null
  class CMMapDataHolderStandIn* holder = nullptr;
  void Reset();
};
// Declared ahead of its body, which creates the classes defined further down.
CMFieldPlayLinks FieldPlayLinksStandIn();

// Imitates loading with a countdown: LoadMapPack sets loadSteps, and each IsLoadIdle call that
// answers false takes one off. Only the map number, the entry number and the flag word are kept;
// the reserve, release and prepare calls just leave a line in the log.
class CMMapDataHolderStandIn final : public CMMapDataHolder {
 public:
  CMMapDataHolderStandIn();
  ~CMMapDataHolderStandIn() override;
  CMMapLocation* GetLocation() override { return &location_; }
  uint8_t GetFlag7() override { return (flags_ >> 7) & 1; }
  void SetFlag7(uint8_t on) override;
  CMPictureLink* BuildPictureChain() override { return nullptr; }
  bool IsLoadIdle() override;
  void LoadMapPack(int32_t map, int32_t entry) override;
  void LoadEventPack(const char* name) override;
  void ReleaseMapPacks() override;
  void PrepareField() override;
  void ClearReserved() override;
  void ReserveMusic(int32_t n) override;
  void ReserveSe(int32_t n) override;
  void TrimReserved() override;
  void LoadReserved() override;
  // Hands out the live word, so a caller can change bit 7 through it without the log line SetFlag7
  // writes.
  uint32_t* GetFlags() override { return &flags_; }
  void SetEventWord(int16_t) override {}  // keeps no event word
  int16_t GetEventWord() override { return 0; }
  void LoadState(uint32_t version, CMBitReader* reader) override;
  void SaveState(CMBitWriter* writer) override;
  // Changed by LoadState alone; the entry passed to LoadMapPack goes only to the log.
  int32_t GetLoadedEntry() override { return loadedEntry_; }
  CMLoadTaskImp* GetResidentTask() override { return nullptr; }

  int32_t loadSteps = 1;  // IsLoadIdle answers false this many more times
 private:
  CMMapLocationStandIn location_;
  // Bit 7 is set from the start, so GetFlag7 answers 1 on a new holder.
  uint32_t flags_ = 1u << 7;
  int32_t loadedEntry_ = 0;
};

// Lets a test steer the play process through the values Exec returns: it fills `codes`, and each
// step hands out one. The object makes itself known on construction, both as the field process and
// in the shared world, which is how a test reaches a field that was created through the links.
class COFieldPlayStandIn final : public SilentFieldOf<COFieldPlay> {
 public:
  COFieldPlayStandIn(int32_t kind);
  ~COFieldPlayStandIn() override;
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void DrawLateObjects(VtgContext*, float) override {}
  uint32_t* GetDebugDrawWord() override { return &debugDraw; }
  int32_t GetTalkTargetKind() override { return talkKind; }
  int32_t GetExitIndex() override { return exitIndex; }
  bool IsMenuAllowed() override { return menuAllowed; }
  void SetPlayerInputLock(uint8_t lock) override;
  CTObj* CreateNpc(int32_t kind, const VtgVector*, float) override;
  CTObj* CreateStageModel(int32_t variant, const VtgVector*) override;
  CTObj* CreatePartyMember(int32_t kind, const VtgVector*, float) override;
  CTObj* CreateGimmick(int32_t kind, const VtgVector*, float) override;

  std::deque<uint32_t> codes;  // what the next Execs return (then 0)
  uint32_t debugDraw = 0;
  int32_t talkKind = 0;
  int32_t exitIndex = 0;
  bool menuAllowed = true;
  // Counts Exec calls, including those that return 0 because no code is left.
  uint32_t steps = 0;

 private:
  uint8_t inputLock_ = 0;
};

// A static inside an inline function gives one world to the whole program, however many sources
// include this header; the links and the classes meet through it.
inline FieldPlayStandInWorld& FieldPlayStandIns() {
  static FieldPlayStandInWorld world;
  return world;
}

// The do/while makes the macro a single statement, so it can stand in an if without braces. Its
// arguments are evaluated only when a log is set, so they must not have side effects the code
// relies on.
#define SAY(...)                                                            \
  do {                                                                      \
    if (FieldPlayStandIns().log) FieldPlayStandIns().log->Add(__VA_ARGS__); \
  } while (0)

// The next code a test scripted, 0 once none is left.
inline uint32_t FieldPlayNextCode(std::deque<uint32_t>& codes) {
  // Needed before front(), which must not be called on an empty deque.
  if (codes.empty()) return 0;
  uint32_t code = codes.front();
  codes.pop_front();
  return code;
}

// "Plays" for a few frames, then reports its end.
class CKMovieProcStandIn final : public CMProc {
 public:
  // Counts first, then compares: with movieFrames at 3 the calls return 0, 0, 1. A value of 1 or
  // less ends the movie on its first step.
  uint32_t Exec() override { return ++frames_ >= FieldPlayStandIns().movieFrames ? 1 : 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  // Only logs the number; the frame count is not restarted, so each movie needs a new object.
  void SetParam(uint32_t n) override { SAY("movie.Play(%u)", n); }

 private:
  int32_t frames_ = 0;
};

// Keeps the log and the two player hooks, which belong to the test's set-up, and returns the rest
// to the defaults. That includes `field` and `holder`, which become null even if the objects still
// live, so a test should take its own pointers first if it needs them.
inline void FieldPlayStandInWorld::Reset() {
  FieldPlayStandInWorld fresh;
  fresh.log = log;
  fresh.makePlayer = makePlayer;
  fresh.dropPlayer = dropPlayer;
  *this = fresh;
}

// The functions capture nothing and read the shared world when called, so a test may change an
// answer after binding the links.
inline CMFieldPlayLinks FieldPlayLinksStandIn() {
  CMFieldPlayLinks l;
  // The three makers hand out objects from plain new and nothing here deletes them; that falls to
  // the receiver.
  l.makeHolder = []() -> CMMapDataHolder* { return new CMMapDataHolderStandIn(); };
  // The holder is ignored: this field doesn't read the map data.
  l.makeField = [](int32_t kind, CMMapDataHolder*) -> COFieldPlay* { return new COFieldPlayStandIn(kind); };
  l.makeMovie = []() -> CMProc* { return new CKMovieProcStandIn(); };
  l.createSaveBlock = [] { SAY("save.CreateSaveBlock()"); };
  l.freeSaveBlock = [] { SAY("save.FreeSaveBlock()"); };
  // Reads no bits, just as storeSaveBlock writes none, so the save block takes no room in the
  // stream and the parts after it still line up between save and load.
  l.loadSaveBlock = [](uint32_t version, CMBitReader*) { SAY("save.LoadSaveBlock(%u)", version); };
  l.storeSaveBlock = [](CMBitWriter*) { SAY("save.StoreSaveBlock()"); };
  // Leaves no line, as stepSeBank does, so expected logs need no entry for either.
  l.tickPlayTime = [] {};
  l.gameMode = [] { return FieldPlayStandIns().gameMode; };
  l.playerFlags = [] { return FieldPlayStandIns().playerFlags; };
  l.playerBattleByte = [] { return FieldPlayStandIns().playerBattleByte; };
  l.playerElement = [] { return FieldPlayStandIns().playerElement; };
  l.currentMusic = [] { return FieldPlayStandIns().currentMusic; };
  l.musicFading = [] { return FieldPlayStandIns().musicFading; };
  l.startMusicFade = [](int32_t frames, float volume) { SAY("sound.StartMusicFade(%d,%g)", frames, volume); };
  // Answers slot 0 for any number, so a caller that passes the slot on logs PlayMusic(0) or
  // UnloadMusic(0). currentMusic doesn't follow; the test sets it.
  l.loadMusic = [](int32_t n) {
    SAY("sound.LoadMusic(%d)", n);
    return 0;
  };
  l.playMusic = [](int32_t slot) { SAY("sound.PlayMusic(%d)", slot); };
  l.unloadMusic = [](int32_t slot) { SAY("sound.UnloadMusic(%d)", slot); };
  l.requestSeBank = [](int32_t group) { SAY("sebank.Request(%d)", group); };
  l.stepSeBank = [] {};
  l.destroySeBankLoader = [] { SAY("sebank.Destroy()"); };
  l.createStorehouse = [] { SAY("storehouse.Create()"); };
  l.destroyStorehouse = [] { SAY("storehouse.Destroy()"); };
  l.createEffectScript = [] { SAY("effectscript.Create()"); };
  l.destroyEffectScript = [] { SAY("effectscript.Destroy()"); };
  l.setEffectsEnabled = [](uint8_t on) { SAY("effects.SetEnabled(%d)", on); };
  // The first argument is the bits to clear, the second those to set; (4, 1) is logged as
  // menu.Flags(clear=4,set=1).
  l.menuFlags = [](uint32_t clear, uint32_t set) { SAY("menu.Flags(clear=%u,set=%u)", clear, set); };
  l.adhocDisconnect = [] { SAY("adhoc.Disconnect()"); };
  l.resetCamera = [] { SAY("camera.Reset()"); };
  // The bar in the line separates the four components of the first vector from those of the
  // second.
  l.addCameraKeyPoint = [](const VtgVector& a, const VtgVector& b) {
    SAY("camera.AddKeyPoint(%g,%g,%g,%g|%g,%g,%g,%g)", a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w);
  };
  return l;
}

// The newest holder takes the place of an earlier one in the shared world.
inline CMMapDataHolderStandIn::CMMapDataHolderStandIn() { FieldPlayStandIns().holder = this; }
inline CMMapDataHolderStandIn::~CMMapDataHolderStandIn() {
  // If a new holder was made before the old one is deleted, the pointer already names the new one
  // and must stay.
  if (FieldPlayStandIns().holder == this) FieldPlayStandIns().holder = nullptr;
}
inline void CMMapDataHolderStandIn::SetFlag7(uint8_t on) {
  // Touches bit 7 alone: 0x83 becomes 0x03 when switched off, and 0x03 becomes 0x83 when switched
  // on.
  flags_ = on ? flags_ | (1u << 7) : flags_ & ~(1u << 7);
  SAY("map.SetFlag7(%d)", on ? 1 : 0);
}
inline bool CMMapDataHolderStandIn::IsLoadIdle() {
  // With loadSteps at 1 the first call answers false and leaves 0, and the second answers true.
  // Asking is what moves the load on, so an extra call from a test uses up a step.
  if (loadSteps <= 0) return true;
  --loadSteps;
  return false;
}
// The new map number can be read at once, before the load counts as idle. The countdown is set
// back to 1, so a test that wants a longer load must set loadSteps after this call.
inline void CMMapDataHolderStandIn::LoadMapPack(int32_t map, int32_t entry) {
  location_.mapNumber = map;
  loadSteps = 1;
  SAY("map.LoadMapPack(%d,%d)", map, entry);
}
// Doesn't restart the countdown, so a holder that was idle remains idle.
inline void CMMapDataHolderStandIn::LoadEventPack(const char* name) { SAY("map.LoadEventPack(%s)", name ? name : ""); }
inline void CMMapDataHolderStandIn::ReleaseMapPacks() { SAY("map.ReleaseMapPacks()"); }
inline void CMMapDataHolderStandIn::PrepareField() { SAY("map.PrepareField()"); }
inline void CMMapDataHolderStandIn::ClearReserved() { SAY("map.ClearReserved()"); }
inline void CMMapDataHolderStandIn::ReserveMusic(int32_t n) { SAY("map.ReserveMusic(%d)", n); }
inline void CMMapDataHolderStandIn::ReserveSe(int32_t n) { SAY("map.ReserveSe(%d)", n); }
inline void CMMapDataHolderStandIn::TrimReserved() { SAY("map.TrimReserved()"); }
inline void CMMapDataHolderStandIn::LoadReserved() { SAY("map.LoadReserved()"); }
// With a null reader the default field values are stored, replacing the map and entry numbers held
// before. The countdown isn't touched and nothing is logged.
inline void CMMapDataHolderStandIn::LoadState(uint32_t version, CMBitReader* reader) {
  CMMapDataSaveFields f;
  if (reader) ReadMapDataFields(version, reader, &f);
  loadedEntry_ = f.entryNo;
  location_.mapNumber = f.mapNo;
}
inline void CMMapDataHolderStandIn::SaveState(CMBitWriter* writer) {
  CMMapDataSaveFields f;
  // The save field gets eight bits, so only map numbers 0 to 255 come back unchanged; 300 would be
  // stored as 44.
  f.mapNo = static_cast<uint8_t>(location_.mapNumber);
  f.entryNo = static_cast<uint8_t>(loadedEntry_);
  if (writer) WriteMapDataFields(writer, f);
}

inline COFieldPlayStandIn::COFieldPlayStandIn(int32_t kind) {
  // Registered before the player hook runs, so a player made there can already find its field. The
  // log line comes last, after whatever the hook logs.
  SetFieldProc(this);
  FieldPlayStandIns().field = this;
  if (FieldPlayStandIns().makePlayer) FieldPlayStandIns().makePlayer();
  SAY("field.Create(%d)", kind);
}
inline COFieldPlayStandIn::~COFieldPlayStandIn() {
  // Clears the registration only if it is still this field's, so deleting an old field after a new
  // one was made leaves the new one in place. Both pointers are dealt with before dropPlayer runs,
  // so that hook no longer finds this field through them.
  if (GetFieldProc() == this) SetFieldProc(nullptr);
  if (FieldPlayStandIns().field == this) FieldPlayStandIns().field = nullptr;
  if (FieldPlayStandIns().dropPlayer) FieldPlayStandIns().dropPlayer();
  SAY("field.Delete()");
}
inline uint32_t COFieldPlayStandIn::Exec() {
  ++steps;
  // The codes come out in the order the test queued them, one for each step.
  return FieldPlayNextCode(codes);
}
inline void COFieldPlayStandIn::Draw(VtgContext* context) {
  // The stand-in ground: a packet the queue sorts, nothing in it.
  if (context) VtgPacket__Create(context, 0.0f);
}
// Logged as given, not reduced to 0 or 1 as SetFlag7 does, so different lock values can be told
// apart.
inline void COFieldPlayStandIn::SetPlayerInputLock(uint8_t lock) {
  inputLock_ = lock;
  SAY("field.SetPlayerInputLock(%d)", lock);
}
// As with the other three makers below, the line holds only the number, not the position or angle,
// and the null answer means the caller gets no object to work on.
inline CTObj* COFieldPlayStandIn::CreateNpc(int32_t kind, const VtgVector*, float) {
  SAY("field.CreateNpc(%d)", kind);
  return nullptr;
}
inline CTObj* COFieldPlayStandIn::CreateStageModel(int32_t variant, const VtgVector*) {
  SAY("field.CreateStageModel(%d)", variant);
  return nullptr;
}
inline CTObj* COFieldPlayStandIn::CreatePartyMember(int32_t kind, const VtgVector*, float) {
  SAY("field.CreatePartyMember(%d)", kind);
  return nullptr;
}
inline CTObj* COFieldPlayStandIn::CreateGimmick(int32_t kind, const VtgVector*, float) {
  SAY("field.CreateGimmick(%d)", kind);
  return nullptr;
}

#undef SAY
