// vosktool particle run: runs a scene of particles over a small field of the
// tool's own and prints what happens, one line per event.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMEffectMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "particles/AreaAttacker.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTEffectEmitter.h"
#include "particles/EmitterRecord.h"
#include "particles/EnemySpawner.h"
#include "particles/ParticleLog.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
#include "platform/AtomicFile.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "tools/Command.h"
#include "tools/cmd/SceneRun.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/EffectScriptWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace {

// Printed both for a help request and with each usage error raised here. It is also the only
// description of the scene and output formats, so a changed printf or scene line needs its text
// changed here too.
const char kHelp[] =
    "usage: vosktool particle run SCENE [--frames N] [--seed S] [--particles]\n"
    "                             [--png-at F1,F2,... DIR]\n"
    "Runs the particle manager over a small field of the tool's own (no second\n"
    "object list, not paused, the usual camera), one logic step per frame.\n"
    "Scene lines ('#' starts a comment):\n"
    "  pool N                 the pool size, 1 to 512 (256)\n"
    "  floor Y | water Y      the ground and water heights (y points down; no\n"
    "                         water without its line); a floor is also the map\n"
    "                         striking particles meet\n"
    "  texture SET W H        texture set SET gets a white W x H picture (an\n"
    "                         emitter's texture set N is set N + 89)\n"
    "  floorquad Y SIZE RGBA  (--png-at) a flat floor SIZE wide at height Y from\n"
    "                         z = 0 to SIZE, colour RRGGBBAA in hex\n"
    "  owner X Y Z R          the scene's owner: an attacking sphere that records\n"
    "  at F blank N [2d]      CreateBlank (or CreateBlank2D) N times at frame F\n"
    "  at F create KIND X Y Z [tex=S] [scale=S] [alpha=A] [vel=X,Y,Z] [life=N]\n"
    "       [flags=0x..] [owner=1] [follow=ID]\n"
    "  at F kill ID | at F killkind KIND | at F forget\n"
    "  at F emitter FILE X Y Z  an emitter built from the record at the start of\n"
    "                         FILE (vosktool effect emitter), placed at X Y Z\n"
    "                         plus the record's position, updated every frame\n"
    "                         before the particles until it ends (its shapes\n"
    "                         draw random points: without --seed every draw\n"
    "                         is 0 and they all fall on the shape's centre)\n"
    "Output lines:\n"
    "  frame F live L 3d A 2d B pools P\n"
    "  new F ID KIND | null F | end F ID KIND\n"
    "  p F ID KIND PHASE X Y Z ALPHA SX     (with --particles)\n"
    "  attack F X Y Z R HITTYPE POWER | spawn F KIND X Y Z YAW\n"
    "  mapattack F X Y Z R POWER HITTYPE   the map's own attack (strikes nothing)\n"
    "  emitter F ID emitted N live L | emitter F ID end\n"
    "  effect F create KIND X Y Z FLAG | effect F stop | effect F glow SCALE\n"
    "  effect F sound ID X Y Z VOLUME | effect F stopsound HANDLE\n"
    "  effect F boss X Y Z R HITTYPE        the boss's attack (strikes nothing)\n"
    "  sound F play ID PAIR X Y Z | sound F move HANDLE PAIR X Y Z | sound F stop HANDLE\n"
    "  log F TEXT\n"
    "--png-at draws frames F1, F2, ... after their step through the 3D passes\n"
    "(1, 3, 0, 2) and the 2D groups (0, 1, 2) under the usual camera, the eye at\n"
    "the origin looking along +z, y down, over a dark grey background, and\n"
    "saves each as DIR/frame-F.png; a write that fails leaves no file and the\n"
    "command exits 1.\n";

int g_frame = 0;

void Log(const char* text) { std::printf("log %d %s\n", g_frame, text); }

using scenerun::kUsualCamera;
using scenerun::ToLong;

// The camera of the field at its start: the eye (100 before the origin, or
// at it for pictures) looking along +z, y down; the projection is the usual
// camera's.
class SceneWorld final : public CMParticleNoField {
 public:
  bool HasField() override { return true; }
  // Gives pixels relative to the screen centre, truncated toward zero. The depth is written first:
  // for a point level with the eye or behind it, x and y stay untouched and the result is still
  // true, so a caller must look at the depth before using them.
  bool WorldToScreen(const VtgVector& at, int32_t* x, int32_t* y, float* depth) override {
    const float z = at.z - eye.z;
    *depth = z;
    // Also keeps the divisions by z below from dividing by zero.
    if (z <= 0.0f) return true;
    // Pixels from the centre per unit at distance 1: half the screen over the
    // window's half-width at the near distance.
    const float c = kUsualCamera.nearDist;
    // Check of the formula: a point winX1 to the side at distance nearDist gives winX1 * fx /
    // nearDist, which is half the screen width, the screen's edge.
    const float fx = 0.5f * (kUsualCamera.scrX1 - kUsualCamera.scrX0 + 1.0f) * c / kUsualCamera.winX1;
    const float fy = 0.5f * (kUsualCamera.scrY1 - kUsualCamera.scrY0 + 1.0f) * c / kUsualCamera.winY1;
    *x = int32_t((at.x - eye.x) * fx / z), *y = int32_t((at.y - eye.y) * fy / z);
    return true;
  }
  // Since y points down, a point with a larger y than the surface is already beneath it and finds
  // nothing; one exactly on it still hits. With the floor at 10, y = 4 reports a hit at height 10
  // and y = 12 reports none. The ground needs no floor line: without one it lies at the default
  // height 0.
  bool GroundBelow(const VtgVector& at, bool water, ParticleGroundHit* hit) override {
    if (water && !hasWater) return false;  // a scene without a water line has none
    const float y = water ? waterY : floorY;
    if (at.y > y) return false;
    hit->point = {at.x, y, at.z, 1.0f};
    hit->normal = {0.0f, -1.0f, 0.0f, 0.0f};
    return true;
  }
  const VtgVector* PlayerPosition() override { return &player; }
  // The map is the scene's floor, when it names one.
  bool MapSegmentHit(const VtgVector& start, const VtgVector& vector, uint32_t,
                     ParticleGroundHit* contact) override {
    // Misses when no floor was named or when both ends lie above it. With the floor at 0, a start
    // at y = -5 with a vector of y = 3 ends at -2 and misses, while a vector of y = 5 ends exactly
    // at 0 and hits.
    if (!hasFloor || (start.y < floorY && start.y + vector.y < floorY)) return false;
    // The contact takes x and z from the segment's start, not from the point where a slanted
    // segment crosses the floor. A null contact asks just for the yes or no.
    if (contact) contact->point = {start.x, floorY, start.z, 1.0f}, contact->normal = {0.0f, -1.0f, 0.0f, 0.0f};
    return true;
  }
  // The player's attacks print as the owners' do: the record value in the
  // hit type's place, the attack kind in the power's.
  bool AttackSphereAsPlayer(const VtgVector& at, int32_t value, int32_t kind, int32_t, float radius) override {
    std::printf("attack %d %.3f %.3f %.3f %.3f %d %d\n", g_frame, double(at.x), double(at.y), double(at.z),
                double(radius), value, kind);
    return false;
  }
  int32_t MapNumber() override { return 0; }
  // The radius travels in the sphere's w. Power is printed before the hit type here, the reverse
  // of the attack lines, so a reader of the output must tell the two apart by their first word.
  bool MapAttackSphere(const VtgVector& s, int32_t power, int32_t hitType) override {
    std::printf("mapattack %d %.3f %.3f %.3f %.3f %d %d\n", g_frame, double(s.x), double(s.y), double(s.z),
                double(s.w), power, hitType);
    return false;
  }
  // A scene has no records, actors, map object, camera to shake or link.

  bool hasFloor = false;
  // With y pointing down, the water's default height is far below everything; hasWater is what
  // actually decides whether it exists.
  float floorY = 0.0f, waterY = 1e9f;
  bool hasWater = false;
  // No scene line sets this, so the player stands at the origin for the whole run.
  VtgVector player{0, 0, 0, 1};
  // RunScene overwrites this with the eye it hands to the particle manager, so that projection and
  // manager use the same point.
  VtgVector eye{0, 0, -100, 1};
};

// Prints each attack and reports that no object was hit. The owner pointers are not examined: for
// a scene particle with owner=1 that pointer is the address of Scene::owner, a plain vector and
// not a game object.
class SceneAttacker final : public AreaAttacker {
 public:
  CTHitObj* AttackSphere(const void*, const VtgVector& at, int32_t hitType, int32_t power, float radius,
                         int32_t) override {
    std::printf("attack %d %.3f %.3f %.3f %.3f %d %d\n", g_frame, double(at.x), double(at.y), double(at.z),
                double(radius), hitType, power);
    return nullptr;
  }
  bool OwnerPosition(const void*, VtgVector*) override { return false; }
  void ExcludeRecord(const void*, void*) override {}
};

class SceneSpawner final : public EnemySpawner {
 public:
  void* SpawnEnemyAt(int32_t kind, const VtgVector& at, float yaw) override {
    std::printf("spawn %d %d %.3f %.3f %.3f %.3f\n", g_frame, kind, double(at.x), double(at.y), double(at.z),
                double(yaw));
    return nullptr;
  }
};

// Makes no effect: the kinds must live without one, as without a field.
class SceneEffects final : public CMEffectMng {
 public:
  // A null position prints the same as a value-initialised one, so the line does not show which it
  // was. The last number is 1 when a node was passed.
  CTEffect* CreateEffect(int32_t kind, const VtgVector* at, const void* node) override {
    const VtgVector p = at ? *at : VtgVector{};
    std::printf("effect %d create %d %.3f %.3f %.3f %d\n", g_frame, kind, double(p.x), double(p.y), double(p.z),
                node ? 1 : 0);
    return nullptr;
  }
  // An effect at a copy of a point prints as one made there with flag 0.
  CTEffect* CreateEffectAt(int32_t kind, const VtgVector& p) override {
    std::printf("effect %d create %d %.3f %.3f %.3f 0\n", g_frame, kind, double(p.x), double(p.y), double(p.z));
    return nullptr;
  }
  // Does not touch the pointer: the create calls here return null, so a caller may have nothing
  // better to pass.
  void StopEffect(CTEffect*) override { std::printf("effect %d stop\n", g_frame); }
  // Agrees with the create calls, which hand out no effect that could be alive.
  bool IsAlive(const CMEffectHandle&) override { return false; }
  CMGlowHandle SpawnGlowParticle(const VtgVector*, const VtgVector*, float scale) override {
    std::printf("effect %d glow %.3f\n", g_frame, double(scale));
    return {};
  }
  void SwitchOffGlow(const CMGlowHandle&) override {}
  // Returns -1, not a handle, so a stopsound line shows whatever handle value the caller kept.
  int32_t PlayEffectSound(int32_t id, const VtgVector* at, float volume) override {
    const VtgVector p = at ? *at : VtgVector{};
    std::printf("effect %d sound %d %.3f %.3f %.3f %.3f\n", g_frame, id, double(p.x), double(p.y), double(p.z),
                double(volume));
    return -1;
  }
  void StopEffectSound(int32_t handle) override { std::printf("effect %d stopsound %d\n", g_frame, handle); }
  int32_t AttackAsBoss(const VtgVector& at, float radius, int32_t hitType) override {
    std::printf("effect %d boss %.3f %.3f %.3f %.3f %d\n", g_frame, double(at.x), double(at.y), double(at.z),
                double(radius), hitType);
    return 0;
  }
  // A scene has no test objects, pauses, fields, records or drawn effects.
  CTEffect* CreateEffectEx(int32_t, const VtgMatrix*, const void*) override { return nullptr; }
  CTEffect* CreateEffectExAt(int32_t, const VtgMatrix&) override { return nullptr; }
  void DetachPointsIn(const void*, size_t) override {}
  CTEffect* CreateTestEffect(const char*) override { return nullptr; }
  void StopKind(int32_t, uint16_t, uint16_t) override {}
  void Pause() override {}
  int32_t GetPause() override { return 0; }
  void SetEnabled(uint8_t) override {}
  // Goes through CreateEffect so that it prints the same kind of line; the null node makes its
  // flag 0, and the third argument is dropped.
  CTEffect* CreateEffectAttached(int32_t kind, const VtgVector* position, const VtgVector*) override {
    return CreateEffect(kind, position, nullptr);
  }
  void SetFieldMode(int32_t, float, float) override {}
  void SetRecord(int32_t, int32_t, int32_t) override {}
  DUV_Irizeraduz* GetSceneryEffect() override { return nullptr; }
  void CreateKind291() override {}
  void StopSpellEffects() override {}
  void Update() override {}
  void SetFocusPos(const float*) override {}
  void CreateMapEffects(int32_t, int32_t) override {}
  void ClearAll() override {}
  void DrawModelEffects1(VtgPacket*) override {}
  void DrawModelEffects2(VtgPacket*) override {}
  void Draw(VtgContext*) override {}
  int32_t GetAfterImageRequest() override { return 0; }
  bool IsEnabled() override { return true; }
  bool IsPaused() override { return false; }
};

// Plays nothing; a positional sound gets a handle of its own so that a
// kind's later move or stop of it can be told apart.
class SceneSound final : public scenerun::QuietSound {
 public:
  // The counter is inherited from QuietSound and raised before it is returned, so two sounds of a
  // run do not share a handle and later move and stop lines can be matched to their play line.
  int32_t PlaySe3D(int32_t id, int32_t pair, float x, float y, float z) override {
    std::printf("sound %d play %d %d %.3f %.3f %.3f\n", g_frame, id, pair, double(x), double(y), double(z));
    return ++handles_;
  }
  void SetSe3DPosition(int32_t handle, int32_t pair, float x, float y, float z) override {
    std::printf("sound %d move %d %d %.3f %.3f %.3f\n", g_frame, handle, pair, double(x), double(y), double(z));
  }
  void StopSe(int32_t handle) override { std::printf("sound %d stop %d\n", g_frame, handle); }
  int32_t PlaySe(int32_t) override { return -1; }
};

// One "at" line: its words after the frame number, with the command first, and its line in the
// scene file for error messages. ReadScene makes sure there is at least that one word.
struct Event {
  int frame = 0;
  std::vector<std::string> words;
  int line = 0;
};

// A particle the scene created, under the id printed for it. The ref yields null once the particle
// is gone; live stays true until that has been reported, so the end line appears once.
struct Tracked {
  ParticleRef ref;
  int kind = 0;
  bool live = true;
};

// What the scene file says, with defaults for what it leaves out. It must outlive the run's
// particles, since those created with owner=1 point at the owner field inside it.
struct Scene {
  int32_t pool = 256;
  SceneWorld world;
  VtgVector owner{0, 0, 0, 0};  // w: radius
  std::map<int, std::pair<int, int>> textures;  // set -> width, height
  std::vector<Event> events;
  struct FloorQuad {
    float y, size;
    // Red is in the top byte and alpha in the lowest, the order of the digits in the scene line.
    uint32_t rgba;
  };
  std::vector<FloorQuad> floors;
};

// Cuts the line at the first '#', even inside a word, and splits the rest at white space. "at 3
// blank 2 # two" gives at, 3, blank, 2. An emitter's file name can therefore hold neither a space
// nor a '#'.
std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ToFloat(const std::string& s, float* out) {
  char* end = nullptr;
  *out = std::strtof(s.c_str(), &end);
  // The whole word must be a number, so "1.5x" fails. An empty string needs its own test because
  // strtof stops at once on the terminator, which would look like success. The output is written
  // even when the result is false.
  return !s.empty() && *end == '\0';
}

// Fills the scene line by line and stops at the first line it cannot read, leaving what came
// before in place. A repeated pool, floor, water, owner or texture set replaces the earlier one,
// while floorquad and at lines add up.
bool ReadScene(const std::string& path, Scene* scene, std::string* err) {
  std::string text;
  if (!writers::ReadWholeFile(path, &text, err)) return false;
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted too, so n is the line number an editor shows.
  for (int n = 1; std::getline(in, line); ++n) {
    const std::vector<std::string> w = Split(line);
    if (w.empty()) continue;
    const std::string where = path + ":" + std::to_string(n) + ": ";
    long a = 0, b = 0, c = 0;
    float f[4] = {};
    if (w[0] == "pool" && w.size() == 2 && ToLong(w[1], &a) && a > 0 && a <= 512) {
      scene->pool = int32_t(a);
    } else if ((w[0] == "floor" || w[0] == "water") && w.size() == 2 && ToFloat(w[1], &f[0])) {
      (w[0] == "floor" ? scene->world.floorY : scene->world.waterY) = f[0];
      if (w[0] == "floor") scene->world.hasFloor = true;
      if (w[0] == "water") scene->world.hasWater = true;
    } else if (w[0] == "floorquad" && w.size() == 4 && ToFloat(w[1], &f[0]) && ToFloat(w[2], &f[1]) &&
               f[1] > 0.0f && w[3].size() == 8 && w[3].find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      // The test for exactly eight hex digits has ruled out signs, prefixes and values over 32
      // bits before strtoul runs.
      scene->floors.push_back({f[0], f[1], uint32_t(std::strtoul(w[3].c_str(), nullptr, 16))});
    } else if (w[0] == "texture" && w.size() == 4 && ToLong(w[1], &a) && ToLong(w[2], &b) && ToLong(w[3], &c) &&
               a >= 0 && a < 512 && b > 0 && b <= 512 && c > 0 && c <= 512) {
      scene->textures[int(a)] = {int(b), int(c)};
    } else if (w[0] == "owner" && w.size() == 5 && ToFloat(w[1], &f[0]) && ToFloat(w[2], &f[1]) &&
               ToFloat(w[3], &f[2]) && ToFloat(w[4], &f[3])) {
      scene->owner = {f[0], f[1], f[2], f[3]};
    } else if (w[0] == "at" && w.size() >= 3 && ToLong(w[1], &a) && a >= 0) {
      // Just the frame number is checked here. The command is read by Runner::Apply when its frame
      // comes, so a bad event fails after earlier frames have printed, and one beyond the last
      // frame is not read at all. The events keep the file's order.
      scene->events.push_back({int(a), std::vector<std::string>(w.begin() + 2, w.end()), n});
    } else {
      // The comma operator stores the message and then yields false, so one return statement does
      // both. The same form is used for the other errors below.
      return *err = where + "cannot read '" + line + "'", false;
    }
  }
  return true;
}

// The scene's textures, registered as names "sceneN" at their sets.
CMTexNameEntry* RegisterTextures(const Scene& scene, int32_t* count) {
  *count = 0;
  // The table is indexed by set number, so it must reach the highest set: sets 3 and 89 give a
  // count of 90, with the entries between them left nameless.
  for (const auto& [set, size] : scene.textures) *count = set + 1 > *count ? set + 1 : *count;
  if (*count == 0) return nullptr;
  auto* names = static_cast<CMTexNameEntry*>(
      guest::ReserveRam(uint32_t(sizeof(CMTexNameEntry) * size_t(*count + 1)), 8, "particle scene names"));
  // The loop runs through *count itself, one past the last set, to put the end marker in the extra
  // entry reserved above.
  for (int32_t i = 0; i <= *count; ++i) names[i] = {Ptr32<const char>(i == *count ? kTexNameEnd : 0), 3};
  for (const auto& [set, size] : scene.textures) {
    // Sixteen bytes are enough: sets stay below 512, so the longest name is "scene511", nine bytes
    // with its terminator.
    char* name = static_cast<char*>(guest::ReserveRam(16, 4, "particle scene name"));
    std::snprintf(name, 16, "scene%d", set);
    // White texels, so textured particles draw.
    if (!scenerun::RegisterWhite(name, uint16_t(size.first), uint16_t(size.second), "particle scene texture",
                                 "particle scene texels"))
      break;
    // Entered after the registration succeeded, so a name in the table has a texture behind it. A
    // failure ends the loop, leaving that set and the higher ones without a name.
    names[set].name = name;
  }
  return names;
}

// An empty program: kind 118 particles of the scene move by their velocity
// and count their life.
CTEmitterSequencer* SceneSequencer() {
  // One static object shared by the scene's kind 118 particles, so the pointer they hold stays
  // valid however long they live.
  static CTEmitterSequencer empty;
  return &empty;
}

// Carries out the scene's events and reports what becomes of the particles. Within a frame the
// order is Apply for each event, StepEmitters, the manager's Update, then AfterUpdate. Particles
// made by events get ids; those an emitter makes get none, so they show up in the live counts but
// have no new, p or end lines and cannot be killed by id.
class Runner {
 public:
  Runner(Scene& scene, bool particles) : scene_(scene), particles_(particles) {}

  // Returns false with a message for an event it cannot read. A command that is well formed but
  // finds nothing, such as a kill of an unknown or ended id, is no error. The manager must already
  // have been created.
  bool Apply(const Event& e, std::string* err) {
    CMParticleMngImp* mng = CMParticleMngImp::Instance();
    const std::vector<std::string>& w = e.words;
    long a = 0;
    if (w[0] == "blank" && (w.size() == 2 || (w.size() == 3 && w[2] == "2d")) && ToLong(w[1], &a) && a >= 0) {
      for (long i = 0; i < a; ++i) Made(w.size() == 3 ? mng->CreateBlank2D() : mng->CreateBlank());
      return true;
    }
    // The kind is limited to 0 to 255 because it is passed on as a uint8_t; a larger number would
    // silently turn into another kind.
    if (w[0] == "create" && w.size() >= 5 && ToLong(w[1], &a) && a >= 0 && a < 256) return Create(w, err);
    if (w[0] == "kill" && w.size() == 2 && ToLong(w[1], &a)) {
      // Clears the flags and deletes nothing here. The end line comes later, when AfterUpdate
      // finds that the ref yields null.
      if (CTParticleBase* p = Find(int(a))) p->m_nFlags = 0;
      return true;
    }
    if (w[0] == "killkind" && w.size() == 2 && ToLong(w[1], &a) && a >= 0 && a < 256) {
      KillParticlesOfKind(uint8_t(a));
      return true;
    }
    if (w[0] == "forget" && w.size() == 1) {
      // Owners are told apart by address: this is the same pointer that owner=1 stores in a
      // particle.
      ForgetParticleOwner(&scene_.owner);
      return true;
    }
    if (w[0] == "emitter" && w.size() == 5) return AddEmitter(w, e.line, err);
    return *err = "line " + std::to_string(e.line) + ": cannot read the event", false;
  }

  // The emitters end (their particles with them) while the manager exists.
  void EndEmitters() { emitters_.clear(); }

  // Before the particles' step: each emitter's frame.
  void StepEmitters() {
    for (auto& [id, e] : emitters_) {
      // The printed figure is the net growth across one Update: 4 before and 7 after gives
      // "emitted 3 live 7". A drop prints 0, since the unsigned subtraction would otherwise wrap
      // to a huge number.
      const size_t before = e->ParticleCount();
      e->Update();
      const size_t after = e->ParticleCount();
      // An emitter that this update finished gets no count line; the second loop prints its end
      // instead.
      if (!e->m_bActive) continue;
      std::printf("emitter %d %d emitted %zu live %zu\n", g_frame, id, after > before ? after - before : 0, after);
    }
    // Erasing needs a loop of its own, because removing the current element inside the range loop
    // above would invalidate its iterator. The end line is printed before the erase for the same
    // reason: the id is read through that iterator.
    for (auto it = emitters_.begin(); it != emitters_.end();) {
      if (it->second->m_bActive) {
        ++it;
        continue;
      }
      std::printf("emitter %d %d end\n", g_frame, it->first);
      it = emitters_.erase(it);
    }
  }

  // Looks for particles that have gone since the last call, so all end lines of a frame come
  // before its p lines. Both passes walk the map and thus print in id order. Ended entries stay in
  // the map, marked as not live.
  void AfterUpdate() {
    for (auto& [id, t] : tracked_) {
      if (!t.live || t.ref.Get()) continue;
      t.live = false;
      std::printf("end %d %d %d\n", g_frame, id, t.kind);
    }
    if (!particles_) return;
    for (auto& [id, t] : tracked_) {
      CTParticleBase* p = t.live ? t.ref.Get() : nullptr;
      if (!p) continue;
      std::printf("p %d %d %d %d %.3f %.3f %.3f %.3f %.3f\n", g_frame, id, p->m_nKind, p->m_nPhase,
                  double(p->m_vPosition.x), double(p->m_vPosition.y), double(p->m_vPosition.z),
                  double(p->m_vColor.w), double(p->m_vScale.x));
    }
  }

 private:
  // Null both for an id that was not given out and for a particle that has ended, so callers have
  // one case to test.
  CTParticleBase* Find(int id) {
    auto it = tracked_.find(id);
    return it != tracked_.end() ? it->second.ref.Get() : nullptr;
  }

  // Accepts null, which means that no particle was made: it prints a null line and uses up no id.
  // The kind is read from the particle, not from the request.
  void Made(CTParticle* p) {
    if (!p) {
      std::printf("null %d\n", g_frame);
      return;
    }
    // Raised before use, so ids start at 1. That leaves 0 free to mean "no particle to follow" in
    // Create.
    const int id = ++lastId_;
    tracked_[id] = {ParticleRef(p), p->m_nKind, true};
    std::printf("new %d %d %d\n", g_frame, id, p->m_nKind);
  }

  // Reads all the options before it spawns anything, so an event with a bad option creates no
  // particle. If the spawn itself yields null, that is reported by Made and the run goes on.
  bool Create(const std::vector<std::string>& w, std::string* err) {
    float x = 0, y = 0, z = 0;
    if (!ToFloat(w[2], &x) || !ToFloat(w[3], &y) || !ToFloat(w[4], &z)) return *err = "bad position", false;
    long kind = 0, tex = 0, life = 0, flags = 0, follow = 0;
    // The result can be ignored because Apply has already checked this word and its range.
    ToLong(w[1], &kind);
    // Minus one stands for an option that was not given. Any negative value has the same effect:
    // the scale or alpha from the spawn is kept.
    float scale = -1, alpha = -1;
    bool hasVel = false, owner = false;
    VtgVector vel{};
    for (size_t i = 5; i < w.size(); ++i) {
      const std::string& o = w[i];
      const size_t eq = o.find('=');
      // "tex=12" gives the key tex and the value 12. A word without '=' becomes the key with an
      // empty value.
      const std::string key = o.substr(0, eq), value = eq == std::string::npos ? "" : o.substr(eq + 1);
      bool ok = true;
      if (key == "tex") ok = ToLong(value, &tex) && tex >= 0 && tex < 65536;
      else if (key == "scale") ok = ToFloat(value, &scale);
      else if (key == "alpha") ok = ToFloat(value, &alpha);
      else if (key == "life") ok = ToLong(value, &life) && life >= 0 && life < 65536;
      else if (key == "flags") ok = ToLong(value, &flags);
      else if (key == "owner") owner = value == "1";
      else if (key == "follow") ok = ToLong(value, &follow);
      else if (key == "vel") {
        hasVel = std::sscanf(value.c_str(), "%f,%f,%f", &vel.x, &vel.y, &vel.z) == 3;
        ok = hasVel;
      } else {
        ok = false;
      }
      if (!ok) return *err = "cannot read '" + o + "'", false;
    }
    const VtgVector at{x, y, z, 1.0f};
    // When the particle to follow has ended or its id is unknown, the new one is spawned as an
    // ordinary particle.
    CTParticleBase* followed = follow ? Find(int(follow)) : nullptr;
    CTParticle* p = followed ? SpawnFollowingParticle(uint8_t(kind), uint16_t(tex), &at, &followed->m_vPosition)
                             : SpawnParticle(uint8_t(kind), uint16_t(tex), &at);
    if (p) {
      if (scale >= 0) p->m_vScale.x = p->m_vScale.y = p->m_vScale.z = scale;
      if (alpha >= 0) p->m_vColor.w = alpha;
      // The w component is kept as the spawn set it; the scene gives just x, y and z.
      if (hasVel) p->m_vVelocity = {vel.x, vel.y, vel.z, p->m_vVelocity.w};
      // Adds to the flags the spawn has set, so the option cannot clear one.
      p->m_nFlags |= uint32_t(flags);
      if (owner) p->m_pOwner = &scene_.owner;
      // The life option has an effect for this kind alone. Without it the limit is set to 0. The
      // cast is lossless because the option was held below 65536.
      if (p->m_nKind == 118) {
        p->m_pSequencer = SceneSequencer();
        p->m_nLifeLimit = uint16_t(life);
        if (hasVel) p->m_cEmitBlock.m_vEmitVelocity = {vel.x, vel.y, vel.z, 0.0f};
      }
    }
    Made(p);
    return true;
  }

  // Reads and decodes the file at the frame of the event, so a missing or broken one stops the run
  // there and not at the start. The size limit keeps a wrong path from loading something huge.
  bool AddEmitter(const std::vector<std::string>& w, int line, std::string* err) {
    float x = 0, y = 0, z = 0;
    if (!ToFloat(w[2], &x) || !ToFloat(w[3], &y) || !ToFloat(w[4], &z))
      return *err = "line " + std::to_string(line) + ": bad emitter position", false;
    std::vector<uint8_t> bytes;
    std::string readErr;
    if (!writers::ReadRegularFile(w[1], writers::kMaxEffectScriptBytes, &bytes, &readErr))
      return *err = "line " + std::to_string(line) + ": " + readErr, false;
    CTEmitterRecord record;
    size_t at = 0;
    if (!ReadEmitterRecord(bytes.data(), bytes.size(), 0, &record, &at))
      return *err = "line " + std::to_string(line) + ": cannot read the emitter record " + w[1] + " (at " +
                    std::to_string(at) + ")",
             false;
    auto e = std::make_unique<CTEffectEmitter>(record.header, record.keys);
    VtgVector& p = e->m_cHeader.position;
    // The scene's position is an offset: a record at (0, 5, 0) placed at 10 0 20 ends up at (10,
    // 5, 20). The record's own w is kept.
    p = {p.x + x, p.y + y, p.z + z, p.w};
    emitters_[++lastEmitter_] = std::move(e);
    return true;
  }

  Scene& scene_;
  bool particles_;
  int lastId_ = 0;
  std::map<int, Tracked> tracked_;
  // Emitters are numbered apart from particles, so emitter 1 and particle 1 can exist together.
  int lastEmitter_ = 0;
  std::map<int, std::unique_ptr<CTEffectEmitter>> emitters_;
};

// The frame as the field draws it, through the engine, saved whole or not at all.
// The scene's floors, drawn before the particles and in their depth.
void DrawFloors(VtgPacket* packet, const std::vector<Scene::FloorQuad>& floors) {
  if (floors.empty()) return;
  // Being static, the table starts zero-filled and is still there after the function returns,
  // whenever the pointer in the state description is read.
  static uint32_t noTextures[512];
  VtgStateDesc desc{1000.0f, noTextures, 0, 0, 0, 0};
  VtgPacket__SetState(packet, VtgPacket__GetStateBlock(packet, &desc));
  // The segment begins at a guest address, turned into a host pointer for writing. From here w is
  // the write position: each primitive call returns it moved forward, and the next must be given
  // the new value.
  uint32_t* w = guest::FromGuest<uint32_t>(VtgPacket__BeginSortedSegment(packet, 0.0f));
  if (!w) return;
  w = VtgPrim__Begin3D(w, packet, 0);
  VtgMatrix identity;
  VtgMath__MtxIdentity(&identity);
  for (const Scene::FloorQuad& f : floors) {
    const float h = f.size / 2.0f;
    // Centred on x and reaching forward from z = 0: size 200 spans x from -100 to 100 and z from 0
    // to 200. The corners zigzag, near left, near right, far left, far right, as a strip needs to
    // cover the square. They are already world positions, hence the identity matrix.
    const VtgVector corners[4] = {{-h, f.y, 0, 1}, {h, f.y, 0, 1}, {-h, f.y, f.size, 1}, {h, f.y, f.size, 1}};
    // Each byte becomes a fraction of 255, so ff8000ff gives about 1, 0.5, 0 and 1.
    const VtgColor colour{float(f.rgba >> 24) / 255.0f, float(f.rgba >> 16 & 0xFF) / 255.0f,
                          float(f.rgba >> 8 & 0xFF) / 255.0f, float(f.rgba & 0xFF) / 255.0f};
    w = VtgPrim__DrawStrip3DFlat(w, &identity, 4, nullptr, &colour, corners, nullptr);
  }
  w = VtgPrim__End3D(w);
  // Closes the segment at the final write position, converted back to a guest address.
  VtgPacket__EndSortedSegment(packet, VtgGe__Addr(w));
}

// Draws the current state without stepping anything, so pictures do not alter the run's events.
// The floors go in first, then the 3D passes, then the 2D groups, and the image is saved after
// EndFrame has closed the frame.
bool DrawFrame(VtgContext* ctx, CMParticleMngImp* mng, const std::vector<Scene::FloorQuad>& floors,
               const std::string& path, std::string* err) {
  VtgContext__BeginFrame(ctx);
  // Must match the eye that RunScene gives the manager when pictures are wanted.
  const VtgVector eye{0, 0, 0, 1}, dir{0, 0, 1, 0}, up{0, 1, 0, 0};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  VtgCamera* camera = VtgCamera__Create(ctx, &kUsualCamera, &view);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  VtgPacket__SetCamera(packet, camera);
  DrawFloors(packet, floors);
  mng->Draw3DPass1(packet);
  mng->Draw3DPass3(packet);
  mng->Draw3D(packet, 0);
  mng->Draw3DPass2(packet);
  for (int32_t group = 0; group < 3; ++group) mng->Draw2D(packet, group);
  VtgContext__EndFrame(ctx);
  return scenerun::SaveFrame(ctx, path, "particle frame setup", err);
}

int RunScene(const std::vector<std::string>& args) {
  // The registry and the particles live in guest memory, as in the game.
  GuestNewScope guestNew;
  std::string path;
  scenerun::RunOptions run;
  bool particles = false;
  for (size_t i = 1; i < args.size(); ++i) {
    // Read gets the index by pointer so that it can step over the values belonging to an option.
    if (run.Read(args, &i)) continue;
    if (args[i] == "--particles") {
      particles = true;
    } else if (path.empty() && args[i][0] != '-') {
      path = args[i];
    } else {
      return vosktool::UsageError(kHelp);
    }
  }
  if (path.empty()) return vosktool::UsageError(kHelp);
  Scene scene;
  std::string err;
  // Comes before any manager or global is set up, so this early return has nothing to undo.
  if (!ReadScene(path, &scene, &err)) return vosktool::Fail("particle", err);
  scenerun::SeedRandom(run.seed);
  VtgContext* ctx = scenerun::StartContext("particle scene context");
  SceneAttacker attacker;
  SceneSpawner spawner;
  SceneEffects effects;
  SceneSound sound;
  SetEffectMng(&effects);
  SetSoundMng(&sound);
  SetParticleWorld(&scene.world);
  SetAreaAttacker(&attacker);
  SetEnemySpawner(&spawner);
  SetParticleLogSink(Log);
  // Tells CMParticleMng::Create and Destroy which implementation to use, so it has to come before
  // the Create below.
  BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
  int32_t nameCount = 0;
  const CMTexNameEntry* names = RegisterTextures(scene, &nameCount);
  // The picture's camera sits at the origin; culling must see the same eye.
  static VtgVector viewDirection{0, 0, 1, 0}, eye{0, 0, -100, 1};
  if (!run.pngAt.empty()) eye = {0, 0, 0, 1};
  scene.world.eye = eye;
  CMParticleMng::Create(names, nameCount, nullptr, &viewDirection, &eye, scene.pool);
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  int rc = 0;
  Runner runner(scene, particles);
  // The loop ends early on an error but still falls through to the cleanup below, which a direct
  // return would skip.
  for (g_frame = 0; g_frame < run.frames && rc == 0; ++g_frame) {
    // The whole list is scanned each frame, so scene lines need not be in frame order; events of
    // the same frame run in file order.
    for (const Event& e : scene.events)
      if (e.frame == g_frame && !runner.Apply(e, &err)) {
        std::fprintf(stderr, "vosktool particle: %s: %s\n", path.c_str(), err.c_str());
        rc = 1;
        break;
      }
    // The break above leaves just the event loop. This one leaves the frame loop before a
    // half-prepared frame is stepped.
    if (rc) break;
    // Emitters go before the manager's Update, so what they emit is stepped in the same frame, and
    // AfterUpdate follows it to see what ended.
    runner.StepEmitters();
    mng->Update();
    runner.AfterUpdate();
    const uint32_t a = mng->GetList3D()->Count(), b = mng->GetList2D()->Count();
    std::printf("frame %d live %u 3d %u 2d %u pools %d\n", g_frame, a + b, a, b, mng->BuiltPools());
    for (const std::string& out : run.PicturesAt(g_frame)) {
      if (!DrawFrame(ctx, mng, scene.floors, out, &err)) {
        std::fprintf(stderr, "vosktool particle: %s: %s\n", out.c_str(), err.c_str());
        // Other pictures due at this frame are still tried; the frame loop stops afterwards and
        // the command returns 1.
        rc = 1;
      }
    }
  }
  // The emitters must go before the manager is destroyed on the next line, and the manager before
  // the globals that its particles may still call are cleared.
  runner.EndEmitters();
  CMParticleMng::Destroy();
  SetParticleLogSink(nullptr);
  SetEnemySpawner(nullptr);
  SetAreaAttacker(nullptr);
  SetParticleWorld(nullptr);
  SetSoundMng(nullptr);
  SetEffectMng(nullptr);
  CMTextureMng::Destroy();
  return rc;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  // The test for an empty list comes first, so args[0] is not read when there is none.
  if (args.empty() || args[0] != "run") return vosktool::UsageError(kHelp);
  return RunScene(args);
}

}  // namespace

VOSKTOOL_COMMAND("particle", "run a scene of particles and print its events", Run);
