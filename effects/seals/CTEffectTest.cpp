/*
 * Turns a name into something to look at: a table lookup first, then a chain of special cases, and
 * finally a bare emitter for a name that matches nothing. Effects from the table are handed to the
 * manager and forgotten, while the cloth, strip and emitter are kept and stepped by Update. The
 * file-wide placement and zero vector are passed on by address, so they have static storage and
 * outlive the test object. The named constructor must reset them before it creates anything.
 */
#include "effects/seals/CTEffectTest.h"

#include <cstring>

#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScript.h"
#include "effects/CTEffectModel.h"
#include "effects/EffectClasses.h"
#include "effects/ScriptEmitter.h"
#include "effects/scenery/CTCloth.h"
#include "effects/spells/CTSpiralStrip.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace {

// Shared by every test object: reset by each by-name construction.
VtgMatrix g_placement;
// Doubles as the far end of the test beam and the emitter's attach node, both given by address.
VtgVector g_zero{0, 0, 0, 0};

struct NamedKind {
  const char* name;
  int32_t kind;
};

// The names that only create their kind at the placement.
const NamedKind kKinds[] = {
    {"BanSquare", 150},    {"BankouBaykkoSmoke", 396},
    {"Fire", 51},          {"Beach", 238},
    {"Water", 64},         {"FlameSpring", 74},
    {"MagicFireL1", 34},   {"MagicFireL2", 35},
    {"MagicFireL3", 36},   {"MagicGoldL1", 43},
    {"MagicGoldL2", 44},   {"MagicGoldL3", 45},
    {"MagicTreeL1", 40},   {"MagicTreeL2", 41},
    {"MagicTreeL3", 42},   {"MagicWaterL1", 37},
    {"MagicWaterL2", 38},  {"MagicWaterL3", 39},
    {"MagicEarthL1", 46},  {"MagicEarthL2", 47},
    {"MagicEarthL3", 48},  {"Sea", 69},
    {"Souhonzan", 68},     {"NoroiEx", 119},
    {"Beam", 122},         {"Tume", 120},
    {"ShockWave", 123},    {"ZBoost", 124},
    {"Landing", 125},      {"GeroBomb", 121},
    {"FlyBall", 126},      {"InazumaBall", 127},
    {"MultiLocus", 128},   {"WaterBomb", 129},
    {"ThunderBurst", 130}, {"StrikeGround", 131},
    {"StraightBeam", 132}, {"BeamDest", 133},
    {"FootHover", 134},    {"GenbuKage", 139},
    {"Moon2d", 140},       {"Raiun", 142},
    {"Hakke", 143},        {"HakkeMini", 144},
    {"Kekkai", 147},       {"EnergyWall", 148},
    {"TestMavi", 326},
};

// Reads the shared placement at the moment of the call, so moving it first shifts what is created
// next.
void Create(CMEffectMngImp* mng, int32_t kind) { mng->CreateEffectEx(kind, &g_placement, &g_zero); }

}  // namespace

CTEffectTest::CTEffectTest() { InitModel(); }

// Without a manager, or if the model can't be made, model_ stays null and the object is still
// usable.
void CTEffectTest::InitModel() {
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  model_ = mng ? mng->CreateModelEffect("bya_tatu00.vtr", 0) : nullptr;
  if (!model_) return;
  model_->SetMaterialMode(16);
  model_->SetMaterialWriteMask(24);
  model_->colourOverride = 1;
  // Clears the colours of the first two nodes at most; the nodeCount test keeps a one-node model
  // from being overrun.
  for (uint32_t i = 0; i < 2 && i < model_->nodeCount; ++i) model_->nodeColour[i] = {0, 0, 0, 0};
}

CTEffectTest::CTEffectTest(const char* name) {
  frame_ = 0;
  VtgMath__MtxIdentity(&g_placement);
  g_zero = {0, 0, 0, 0};
  CMEffectMngImp* mng = CMEffectMngImp::Instance();
  // With no manager or a null name the helpers all stay null, and Update then only counts frames.
  if (!mng || !name) return;
  // A reference into the placement's translation column: writing to it moves the placement itself.
  VtgVector& at = g_placement.col[3];
  for (const NamedKind& k : kKinds) {
    if (std::strcmp(name, k.name) != 0) continue;
    Create(mng, k.kind);
    return;
  }
  if (std::strcmp(name, "MeshTest") == 0) {
    CMParticleMngImp* particles = CMParticleMngImp::Instance();
    // Two sprites, the first pushed back 30 units in z so that they don't coincide. Neither is
    // kept in a member.
    for (int32_t i = 0; i < 2 && particles; ++i) {
      CTSpriteParticle* s = particles->CreateSprite(16, 16, 108, 4, 0);
      if (!s) continue;
      s->m_vColor = {0, 0.5f, 1.0f, 0.5f};
      if (i == 0) s->m_vPosition.z -= 30.0f;
    }
  } else if (std::strcmp(name, "FlameBubble") == 0) {
    // Kind 64 has to be created before the shift below, while the placement is still at the
    // origin.
    Create(mng, 64);
    // Negative y is up: the flame and its bubbles stand 2 units higher.
    at.y -= 2.0f;
    Create(mng, 53);
    Create(mng, 77);
  } else if (std::strcmp(name, "Toshintetu") == 0) {
    mng->CreateMapEffects(26, 0);
  } else if (std::strcmp(name, "WaterFallEastVillage") == 0) {
    mng->CreateMapEffects(0, 0);
  } else if (std::strcmp(name, "Twister") == 0) {
    strip_ = new CTSpiralStrip(0);
  } else if (std::strcmp(name, "Cloth") == 0) {
    cloth_ = new CTCloth(13);
  } else if (std::strcmp(name, "KyojinBeamRay") == 0) {
    // CTEffectBeam keeps the addresses of its two ends and reads them every frame, which is why
    // these are not locals.
    beam_ = mng->CreateEffect(94, &at, &g_zero);
  } else {
    // Any other name: the database's last kind as a bare emitter, placed as
    // a script effect places its own.
    emitter_ = mng->CreateEmitterForKind(408);
    if (!emitter_) return;
    // The follow flag wins over follow-with-offset. Plain follow overwrites the emitter's own
    // position, the offset form saves its base first, and an emitter with neither flag has the
    // placement added to its position once.
    const uint32_t flags = EmitterFlags(emitter_);
    VtgVector* own = EmitterPosition(emitter_);
    if (flags & kEmitterFollow) {
      SetEmitterFollow(emitter_, &at);
      *own = at;
    } else if (flags & kEmitterFollowOffset) {
      SaveEmitterBase(emitter_);
      SetEmitterFollow(emitter_, &at);
    } else {
      own->x += at.x, own->y += at.y, own->z += at.z, own->w += at.w;
      if (flags & kEmitterKeepPointer) SetEmitterFollow(emitter_, &at);
    }
    SetEmitterAttachNode(emitter_, &g_zero);
  }
}

// model_ and beam_ came from the manager and are not deleted here.
CTEffectTest::~CTEffectTest() {
  delete strip_;
  strip_ = nullptr;
  delete cloth_;
  cloth_ = nullptr;
  if (emitter_) DeleteEmitter(emitter_);
  emitter_ = nullptr;
}

int32_t CTEffectTest::Update() {
  if (cloth_) cloth_->Update();
  if (strip_) strip_->Update();
  // The emitter goes in by the address of the member, so the step can change the pointer. On the
  // frame it ends, frame_ is not advanced.
  if (emitter_ && !StepEmitter(&emitter_)) return 1;
  ++frame_;
  return 0;
}

CTEffect* NewEffectTest(int32_t, const VtgMatrix*, const void*) { return new CTEffectTest; }
