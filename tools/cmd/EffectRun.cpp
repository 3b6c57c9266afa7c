/*
 * Plays one effect kind, or the effects a map sets up, through the effect and particle managers
 * with no game around them, and prints what happens as text lines that carry the frame number. The
 * arguments and the script database are checked first, before anything global is touched. Then a
 * small world, field and sound object take the game's places, and the managers are created over a
 * table of white textures. In each frame the effects update before the particles, the counts are
 * printed, and the pictures asked for are drawn. The world, field and sound live on the stack
 * while global pointers lead to them, so the teardown must run before the function returns.
 */
#include "tools/cmd/EffectRun.h"

#include "tools/cmd/SceneRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "effects/CTScriptEffect.h"
#include "effects/EffectLog.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "iface/CMEffectMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleLog.h"
#include "particles/ParticleWorld.h"
#include "platform/AtomicFile.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "tests/common/SilentField.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/EffectScriptWriter.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace {

using scenerun::ToLong;

// The main loop counts with this global itself, because the log sink and the manager's callbacks
// capture nothing and read it from here. Lines printed during set-up carry frame 0.
int g_frame = 0;

void Log(const char* text) { std::printf("log %d %s\n", g_frame, text); }

// The eye 100 before the origin, looking along +z, y down.
float Focal() { return 240.0f / 2.256f; }

class RunWorld final : public CMParticleNoField {
 public:
  bool HasField() override { return true; }
  // Both switches are passed on from the effect manager, so particles follow the effects when
  // those are disabled or paused.
  bool EffectsEnabled() override { return EffectMngEnabled(); }
  bool EffectsPaused() override { return EffectMngPaused(); }
  bool WorldToScreen(const VtgVector& at, int32_t* x, int32_t* y, float* depth) override {
    // The eye sits at z = -100, so a point at the origin has depth 100. With a focal length of
    // about 106.4, the point (10, 0, 0) gives 10 * 106.4 / 100 = 10.64, cut to x = 10.
    const float z = at.z + eyeDistance;
    *depth = z;
    // At or behind the eye only the depth is written: x and y keep the caller's values, and the
    // division by zero is avoided. The answer is still true, so a caller has to look at the depth.
    if (z <= 0.0f) return true;
    *x = int32_t(at.x * Focal() / z), *y = int32_t(at.y * Focal() / z);
    return true;
  }
  const VtgVector* PlayerPosition() override { return &player; }
  // A run has no ground, map, records, actors, camera to shake or link.
  VtgVector player{0, 0, 0, 1};
  float eyeDistance = 100.0f;
};

// The field as the effects see it: the projection and nothing else.
class RunField final : public SilentFieldOf<COFieldProc> {
 public:
  bool WorldToScreen(float x, float y, float z, int32_t* sx, int32_t* sy, float* w) override {
    return world->WorldToScreen({x, y, z, 1.0f}, sx, sy, w);
  }
  // Must be set before the field is handed out, since the projection uses it without a null test.
  RunWorld* world = nullptr;
};

// Reads "X,Y,Z", and writes the point only once three numbers have been read whole, so a refused
// text leaves the earlier point in place.
bool ParsePoint(const std::string& text, VtgVector* out) {
  float v[3];
  std::stringstream in(text);
  std::string item;
  int n = 0;
  while (std::getline(in, item, ',')) {
    // A fourth part is refused before it could be stored past the end of v.
    if (n == 3) return false;
    char* end = nullptr;
    v[n++] = std::strtof(item.c_str(), &end);
    // An empty part needs its own test, because strtof then stops at the terminating zero just as
    // it does after a good number.
    if (item.empty() || *end) return false;
  }
  if (n != 3) return false;
  *out = {v[0], v[1], v[2], 1.0f};
  return true;
}

// White 16 x 16 pictures for every texture set the records may name (the
// effect pictures start at id 89).
CMTexNameEntry* RegisterTextures(int32_t count) {
  auto* names = static_cast<CMTexNameEntry*>(
      guest::ReserveRam(uint32_t(sizeof(CMTexNameEntry) * size_t(count + 1)), 8, "effect run names"));
  // The table has one entry more than there are sets, and that last one holds the end mark. The
  // others start with a null name and keep it if registering stops early.
  for (int32_t i = 0; i <= count; ++i) names[i] = {Ptr32<const char>(i == count ? kTexNameEnd : 0), 3};
  for (int32_t set = 0; set < count; ++set) {
    // The registry entry keeps the address of this name rather than its text, so each set needs
    // its own block of guest memory.
    char* name = static_cast<char*>(guest::ReserveRam(24, 4, "effect run name"));
    std::snprintf(name, 24, "effect%d", set);
    if (!scenerun::RegisterWhite(name, 16, 16, "effect run texture", "effect run texels")) break;
    names[set].name = name;
  }
  return names;
}

bool DrawFrame(VtgContext* ctx, CMParticleMngImp* mng, CMEffectMngImp* effects, const std::string& path,
               std::string* err) {
  VtgContext__BeginFrame(ctx);
  // The same eye and direction that RunWorld's projection assumes; move one without the other and
  // the pictures no longer agree with the positions the effects compute.
  const VtgVector eye{0, 0, -100, 1}, dir{0, 0, 1, 0}, up{0, 1, 0, 0};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  VtgCamera* camera = VtgCamera__Create(ctx, &scenerun::kUsualCamera, &view);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  VtgPacket__SetCamera(packet, camera);
  // These passes all go into the one packet, with the model effects on both sides of the 3D
  // particles and the 2D groups last. The effects' own Draw takes the context instead.
  effects->DrawModelEffects1(packet);
  mng->Draw3DPass1(packet);
  mng->Draw3DPass3(packet);
  mng->Draw3D(packet, 0);
  mng->Draw3DPass2(packet);
  effects->DrawModelEffects2(packet);
  for (int32_t group = 0; group < 3; ++group) mng->Draw2D(packet, group);
  effects->Draw(ctx);
  // The frame has to be ended before SaveFrame, which runs the context's finished list.
  VtgContext__EndFrame(ctx);
  return scenerun::SaveFrame(ctx, path, "effect frame setup", err);
}

// Why the database cannot run the kind (null when it can): an index past
// the file's end, or the kind's record cut short.
const char* DamagedScript(const std::vector<uint8_t>& image, long kind) {
  if (image.size() < 2) return "no index";
  CMEffectScriptImp db(image.data(), image.size());
  // The two counts differ when the file declares more entries than its index can hold.
  if (db.GetCount() != db.GetDeclaredCount()) return "the index passes the end of the file";
  for (uint32_t i = 0; i < db.GetCount(); ++i) {
    EffectScriptRecord r;
    bool fits = false;
    db.ReadEntry(i, &r, &fits);
    // Only the kind asked for matters, so a damaged record of another kind does not stop the run.
    // The search goes on after a good match, so a second record of the same kind is checked too.
    if (r.kind == kind && !fits) return "the kind's record does not fit the file";
  }
  return nullptr;
}

}  // namespace

int RunEffect(const std::vector<std::string>& args) {
  GuestNewScope guestNew;
  std::string dbPath;
  long kind = -1, mapNo = -1, area = 0;
  scenerun::RunOptions run;
  // Marks that --frames was not given; the option itself accepts no negative number.
  run.frames = -1;
  VtgVector at{0, 0, 0, 1};
  size_t positional = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (run.Read(args, &i)) continue;
    if (args[i] == "--at" && i + 1 < args.size() && ParsePoint(args[i + 1], &at)) {
      ++i;
    } else if (positional == 0 && args[i][0] != '-') {
      dbPath = args[i], ++positional;
    } else if (positional == 1 && args[i] == "map" && i + 2 < args.size() && ToLong(args[i + 1], &mapNo) &&
               mapNo >= 0 && mapNo <= 65535 && ToLong(args[i + 2], &area) && area >= -1 && area <= 65535) {
      // Steps over the map number and the area; the three words together count as the second
      // positional argument.
      i += 2, ++positional;
    } else if (positional == 1 && ToLong(args[i], &kind) && kind >= 0 && kind <= 65535) {
      ++positional;
    } else {
      // ToLong may already have overwritten kind, mapNo or area with a partial value, which does
      // no harm because the run ends here.
      return 2;
    }
  }
  if (positional != 2) return 2;
  // A map's set-up prints what it made; its frames only when asked for.
  if (run.frames < 0) run.frames = mapNo >= 0 ? 0 : 60;
  std::vector<uint8_t> image;
  std::string readErr;
  if (!writers::ReadRegularFile(dbPath, writers::kMaxEffectScriptBytes, &image, &readErr))
    return vosktool::Fail("effect", readErr);
  // Checked before any manager or global is set up, so this early return needs no teardown.
  if (const char* why = DamagedScript(image, kind)) {
    std::fprintf(stderr, "vosktool effect: %s: %s\n", dbPath.c_str(), why);
    return 1;
  }
  scenerun::SeedRandom(run.seed);
  // Also creates the texture registry, so it has to come before RegisterTextures.
  VtgContext* ctx = scenerun::StartContext("effect run context");
  RunWorld world;
  RunField field;
  field.world = &world;
  scenerun::QuietSound sound;
  SetParticleWorld(&world);
  SetFieldProc(&field);
  SetSoundMng(&sound);
  SetParticleLogSink(Log);
  SetEffectLogSink(Log);
  BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
  // The table is indexed from 0, so the ids below the effect textures get pictures as well.
  const int32_t textureIds = kEffectTextureBase + 128;
  const CMTexNameEntry* names = RegisterTextures(textureIds);
  // Static, so the addresses given to the particle manager do not end with this call.
  static VtgVector viewDirection{0, 0, 1, 0}, eye{0, 0, -100, 1};
  CMParticleMng::Create(names, textureIds, nullptr, &viewDirection, &eye, 512);
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  auto* db = new CMEffectScriptImp(image.data(), image.size());
  CMEffectScript::Set(db);
  auto* effects = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  // Puts the frame number after the first word: in frame 5, "spawn 12 3" is printed as "spawn 5 12
  // 3".
  effects->trace = [](const std::string& what) {
    const size_t space = what.find(' ');
    if (space == std::string::npos)
      std::printf("%s %d\n", what.c_str(), g_frame);
    else
      std::printf("%s %d%s\n", what.substr(0, space).c_str(), g_frame, what.substr(space).c_str());
  };
  effects->onResult = [](CTEffect* e, int32_t r) { std::printf("ret %d %d %d\n", g_frame, e->GetKind(), r); };
  effects->onEnd = [](CTEffect* e) { std::printf("end %d %d\n", g_frame, e->GetKind()); };
  // Made from an owner at the point, so the kinds that take an owner run as
  // well; the kinds the manager makes elsewhere (kind 0 among them) run as
  // the plain script effect of their record. Kind 0 stays the database's
  // record: its class is the viewer's test object, not a record to run.
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  owner.col[3] = at;
  // If the manager is disabled no script effect is added, yet the frames still run and print their
  // counts.
  if (mapNo >= 0)
    effects->CreateMapEffects(int32_t(mapNo), int32_t(area));
  else if ((kind == 0 || !effects->CreateEffectExAt(int32_t(kind), owner)) && effects->IsEnabled())
    effects->AddEffect(new CTScriptEffect(int32_t(kind), &at, nullptr), int32_t(kind));
  int rc = 0;
  for (g_frame = 0; g_frame < run.frames && rc == 0; ++g_frame) {
    effects->Update();
    particles->Update();
    std::printf("frame %d effects %zu particles %u\n", g_frame, effects->CountEffects(),
                particles->Count3D() + particles->Count2D());
    // Pictures show the state after this frame's updates. A listed frame the loop does not reach
    // is not drawn: with --frames 10 the last one is 9.
    for (const std::string& out : run.PicturesAt(g_frame)) {
      std::string err;
      if (!DrawFrame(ctx, particles, effects, out, &err)) {
        std::fprintf(stderr, "vosktool effect: %s: %s\n", out.c_str(), err.c_str());
        // Ends the loop after this frame's remaining pictures, and the teardown below still runs.
        rc = 1;
      }
    }
  }
  // Cleared before the manager is destroyed, so that the teardown prints no results or ends.
  effects->onResult = nullptr;
  effects->onEnd = nullptr;
  effects->trace = nullptr;
  // The reverse of the order of creation: effects, then their script database, then the particles.
  DestroyEffectMngImp();
  CMEffectScript::Destroy();
  CMParticleMng::Destroy();
  SetEffectLogSink(nullptr);
  SetParticleLogSink(nullptr);
  SetSoundMng(nullptr);
  SetFieldProc(nullptr);
  SetParticleWorld(nullptr);
  CMTextureMng::Destroy();
  return rc;
}
