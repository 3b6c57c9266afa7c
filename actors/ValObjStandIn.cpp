// STAND-IN (actors, player): the recording actor and player, and the hero as
// player 1.
#include "actors/ValObjStandIn.h"

#include <cmath>

#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace {
CTPlayerStandIn* g_playerStandIn = nullptr;
}  // namespace

CTPlayerStandIn* CreatePlayerStandIn() {
  if (!g_playerStandIn) g_playerStandIn = new CTPlayerStandIn("player");
  SetPlayer(g_playerStandIn);
  return g_playerStandIn;
}

void DestroyPlayerStandIn() {
  SetPlayer(nullptr);
  delete g_playerStandIn;
  g_playerStandIn = nullptr;
}

// ---- the hero as player 1 ----

namespace {

constexpr float kPi = 3.1415927f, kHalfPi = 1.5707964f;
// The sample hero's motions: combat idle (slot 0) and walk (slot 1).
constexpr uint32_t kIdleMotion = 17, kWalkMotion = 2;
constexpr uint32_t kHeroMotions = 81;
constexpr int32_t kHeroState = 102;
// A speed of 0.5 moves a unit a step (the move doubles short displacements).
constexpr float kWalkSpeed = 0.5f;

CTHeroStandIn* g_hero = nullptr;

float Wrap(float a) {
  if (a > kPi) a -= 2.0f * kPi;
  if (a <= -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

CTHeroActorStandIn::CTHeroActorStandIn(VtgModelFile* model, CMPackage* chain)
    : actors::CTValObj(model, chain, model ? "sin" : nullptr, model ? kHeroMotions : 0) {
  traceId = 1;
  status = new ::CTCharStatus(kPlayerTypeId, 0);
  rec.state = kHeroState;
  rec.flags |= actors::AF_PLAYER;
  if (model) {
    // The sample figure stands 150 tall facing +z, where the game's figures
    // face -z at yaw 0: x and z negated turn it half round. Its bones run
    // along z and face -y.
    SetScale(-0.1f, 0.1f, -0.1f);
    lookForward = {0, -64, 0, 0}, lookYawAxis = {0, 0, -1, 0}, lookPitchAxis = {-1, 0, 0, 0};
  }
}

CTHeroActorStandIn::~CTHeroActorStandIn() {
  delete status;
  status = nullptr;
}

void CTHeroActorStandIn::PlayLooping(uint32_t m) {
  if (m >= motion.motionCount || !motion.motions[m]) return;
  if (motion.GetMotion() != m || !started) motion.PlayBlend(m, 1.0f, 0.1f);
  started = 1;
}

void CTHeroActorStandIn::RunClassState(actors::ActorRecord& r) {
  if (r.state != kHeroState) return;
  VtgVector move;
  const float length = actors::GetPadMoveVector(&move, 0);
  if (!inputLock && length - 0.4f > 0.0f) {
    const float heading = Wrap(std::atan2(move.z, move.x) + actors::GetCameraHeading());
    r.moveYaw = heading;
    r.speed = kWalkSpeed;
    yaw = Wrap(yaw + 0.3f * GetAngleDelta(yaw, Wrap(-kHalfPi - heading)));
    PlayLooping(kWalkMotion);
  } else {
    r.speed = 0.0f;
    PlayLooping(kIdleMotion);
  }
  targetYaw = yaw;
  MoveForward(r);
}

CTHeroStandIn* CreateHeroStandIn(CMPackage* chain, const float entry[4]) {
  if (!g_hero) {
    auto* model = chain ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, "sin_00.vtr")) : nullptr;
    if (model && VtgModelFile__GetTextureNameCount(model) > 0) {
      CMTextureMng* textures = CMTextureMng::Get();
      if (textures && textures->GetCount() > 0)
        VtgModelFile__BindTextures(model, textures->GetEntry(0), textures->GetCount());
    }
    g_hero = new CTHeroStandIn(model, chain);
  }
  actors::CTValObj& a = g_hero->actor;
  a.position = {entry[0], entry[1], entry[2], 0.0f};
  a.yaw = a.targetYaw = entry[3];
  a.rec.moveYaw = Wrap(-kHalfPi - entry[3]);
  // Settled onto the floor below the entry, so the camera's first look finds it standing.
  VtgVector still{0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    a.MoveWithCollision(&still);
    if (!(a.rec.flags & actors::AF_AIRBORNE)) break;
  }
  SetPlayer(g_hero);
  return g_hero;
}

void DestroyHeroStandIn() {
  if (GetPlayer() == g_hero) SetPlayer(nullptr);
  delete g_hero;
  g_hero = nullptr;
}
