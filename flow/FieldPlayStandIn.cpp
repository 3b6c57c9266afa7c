// STAND-IN: see FieldPlayStandIn.h.
#include "flow/FieldPlayStandIn.h"

#include "core/CMBitStream.h"
#include "flow/CMProc.h"
#include "iface/CMMapDataSave.h"
#include "iface/CTValObj.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgMath.h"

namespace {

// Gives the field play code a field, a map data holder, a movie and a set of service links that
// answer from one shared record, g_world. A test sets the answers there, binds the links and reads
// back the calls from the log. The holder and the field enter themselves in the record when made
// and leave it when destroyed, so a test can reach the living objects. Saving and loading the
// holder's state does use the real map data field functions.
FieldPlayStandInWorld g_world;

// The log is looked up at each call, so it may be attached or removed at any time; without one the
// arguments are not evaluated. The do-while makes the macro a single statement.
#define SAY(...)                                    \
  do {                                              \
    if (g_world.log) g_world.log->Add(__VA_ARGS__); \
  } while (0)

uint32_t Next(std::deque<uint32_t>& codes) {
  if (codes.empty()) return 0;
  uint32_t code = codes.front();
  codes.pop_front();
  return code;
}

// "Plays" for a few frames, then reports its end.
class CKMovieProcStandIn final : public CMProc {
 public:
  // Counts before comparing: with movieFrames 3 the calls give 0, 0, 1, and with 0 or less the
  // first call already reports the end.
  uint32_t Exec() override { return ++frames_ >= g_world.movieFrames ? 1 : 0; }
  void Draw(VtgContext*) override {}
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void SetParam(uint32_t n) override { SAY("movie.Play(%u)", n); }

 private:
  int32_t frames_ = 0;
};

}  // namespace

void FieldPlayStandInWorld::Reset() {
  // Only the log and the two player hooks survive. The field and holder pointers go null even if
  // the objects still live, so a test that needs them afterwards must keep its own.
  FieldPlayStandInWorld fresh;
  fresh.log = log;
  fresh.makePlayer = makePlayer;
  fresh.dropPlayer = dropPlayer;
  *this = fresh;
}

FieldPlayStandInWorld& FieldPlayStandIns() { return g_world; }

// The lambdas capture nothing and read g_world when called, so a test may change an answer after
// the links are bound. The save links neither read nor write any bits, and loadMusic gives slot 0
// for every number.
CMFieldPlayLinks FieldPlayLinksStandIn() {
  CMFieldPlayLinks l;
  l.makeHolder = []() -> CMMapDataHolder* { return new CMMapDataHolderStandIn(); };
  l.makeField = [](int32_t kind, CMMapDataHolder*) -> COFieldPlay* { return new COFieldPlayStandIn(kind); };
  l.makeMovie = []() -> CMProc* { return new CKMovieProcStandIn(); };
  l.createSaveBlock = [] { SAY("save.CreateSaveBlock()"); };
  l.freeSaveBlock = [] { SAY("save.FreeSaveBlock()"); };
  l.loadSaveBlock = [](uint32_t version, CMBitReader*) { SAY("save.LoadSaveBlock(%u)", version); };
  l.storeSaveBlock = [](CMBitWriter*) { SAY("save.StoreSaveBlock()"); };
  l.tickPlayTime = [] {};
  l.gameMode = [] { return g_world.gameMode; };
  l.playerFlags = [] { return g_world.playerFlags; };
  l.playerBattleByte = [] { return g_world.playerBattleByte; };
  l.playerElement = [] { return g_world.playerElement; };
  l.currentMusic = [] { return g_world.currentMusic; };
  l.musicFading = [] { return g_world.musicFading; };
  l.startMusicFade = [](int32_t frames, float volume) { SAY("sound.StartMusicFade(%d,%g)", frames, volume); };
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
  l.menuFlags = [](uint32_t clear, uint32_t set) { SAY("menu.Flags(clear=%u,set=%u)", clear, set); };
  l.adhocDisconnect = [] { SAY("adhoc.Disconnect()"); };
  l.resetCamera = [] { SAY("camera.Reset()"); };
  l.addCameraKeyPoint = [](const VtgVector& a, const VtgVector& b) {
    SAY("camera.AddKeyPoint(%g,%g,%g,%g|%g,%g,%g,%g)", a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w);
  };
  return l;
}

CMMapDataHolderStandIn::CMMapDataHolderStandIn() { g_world.holder = this; }
CMMapDataHolderStandIn::~CMMapDataHolderStandIn() {
  // A newer holder may have entered itself before this one goes; its entry must stay.
  if (g_world.holder == this) g_world.holder = nullptr;
}
void CMMapDataHolderStandIn::SetFlag7(uint8_t on) {
  flags_ = on ? flags_ | (1u << 7) : flags_ & ~(1u << 7);
  SAY("map.SetFlag7(%d)", on ? 1 : 0);
}
// Asking uses up a step: with loadSteps 1 the first call gives false and the second true, so an
// extra poll shortens the load.
bool CMMapDataHolderStandIn::IsLoadIdle() {
  if (loadSteps <= 0) return true;
  --loadSteps;
  return false;
}
void CMMapDataHolderStandIn::LoadMapPack(int32_t map, int32_t entry) {
  location_.map = map;
  // Replaces a count set earlier rather than adding to it, so a test wanting a longer load sets
  // loadSteps after this call.
  loadSteps = 1;
  SAY("map.LoadMapPack(%d,%d)", map, entry);
}
// A null name is logged as empty text, since %s must not be given a null pointer.
void CMMapDataHolderStandIn::LoadEventPack(const char* name) { SAY("map.LoadEventPack(%s)", name ? name : ""); }
void CMMapDataHolderStandIn::ReleaseMapPacks() { SAY("map.ReleaseMapPacks()"); }
void CMMapDataHolderStandIn::PrepareField() { SAY("map.PrepareField()"); }
void CMMapDataHolderStandIn::ClearReserved() { SAY("map.ClearReserved()"); }
void CMMapDataHolderStandIn::ReserveMusic(int32_t n) { SAY("map.ReserveMusic(%d)", n); }
void CMMapDataHolderStandIn::ReserveSe(int32_t n) { SAY("map.ReserveSe(%d)", n); }
void CMMapDataHolderStandIn::TrimReserved() { SAY("map.TrimReserved()"); }
void CMMapDataHolderStandIn::LoadReserved() { SAY("map.LoadReserved()"); }
void CMMapDataHolderStandIn::LoadState(uint32_t version, CMBitReader* reader) {
  CMMapDataSaveFields f;
  // Without a reader the fields keep their initial values, and the map and entry are still
  // overwritten with those.
  if (reader) ReadMapDataFields(version, reader, &f);
  loadedEntry_ = f.entryNo;
  location_.map = f.mapNo;
}
void CMMapDataHolderStandIn::SaveState(CMBitWriter* writer) {
  CMMapDataSaveFields f;
  // Only the low eight bits are kept, so map and entry numbers must lie in 0..255 to come back
  // unchanged.
  f.mapNo = static_cast<uint8_t>(location_.map);
  f.entryNo = static_cast<uint8_t>(loadedEntry_);
  if (writer) WriteMapDataFields(writer, f);
}

COFieldPlayStandIn::COFieldPlayStandIn(int32_t kind) {
  // The field is registered in both places before makePlayer runs, so the hook can already find
  // it. The log line comes last, after anything the hook logs.
  SetFieldProc(this);
  g_world.field = this;
  if (g_world.makePlayer) g_world.makePlayer();
  SAY("field.Create(%d)", kind);
}
COFieldPlayStandIn::~COFieldPlayStandIn() {
  if (GetFieldProc() == this) SetFieldProc(nullptr);
  if (g_world.field == this) g_world.field = nullptr;
  // Runs after the field has left both registrations, so the hook must not count on finding it
  // there.
  if (g_world.dropPlayer) g_world.dropPlayer();
  SAY("field.Delete()");
}
uint32_t COFieldPlayStandIn::Exec() {
  ++steps;
  return Next(codes);
}
void COFieldPlayStandIn::Draw(VtgContext* context) {
  // The stand-in ground: a packet the queue sorts, nothing in it.
  if (context) VtgPacket__Create(context, 0.0f);
}
void COFieldPlayStandIn::SetPlayerInputLock(uint8_t lock) {
  inputLock_ = lock;
  SAY("field.SetPlayerInputLock(%d)", lock);
}
// Records the request only; callers must cope with a null object, as with the other three Create
// calls below.
CTObj* COFieldPlayStandIn::CreateNpc(int32_t kind, const VtgVector*, float) {
  SAY("field.CreateNpc(%d)", kind);
  return nullptr;
}
CTObj* COFieldPlayStandIn::CreateStageModel(int32_t variant, const VtgVector*) {
  SAY("field.CreateStageModel(%d)", variant);
  return nullptr;
}
CTObj* COFieldPlayStandIn::CreatePartyMember(int32_t kind, const VtgVector*, float) {
  SAY("field.CreatePartyMember(%d)", kind);
  return nullptr;
}
CTObj* COFieldPlayStandIn::CreateGimmick(int32_t kind, const VtgVector*, float) {
  SAY("field.CreateGimmick(%d)", kind);
  return nullptr;
}
