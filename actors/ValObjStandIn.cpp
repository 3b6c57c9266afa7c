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

constexpr float kHalfPi = 1.5707964f;
constexpr uint32_t kHeroMotions = 81;
// The sample hero's motion slots: idle, walk, run and stop with the sword.
constexpr uint8_t kHeroSlots[] = {17, 2, 15, 30};
// The walk's top speed: 0.5 moves a unit a step (the move doubles short
// displacements).
constexpr float kWalkSpeed = 0.5f;
// How far ahead the walk's point lies: beyond the move's arrival radius and
// its slow-down near the point, so the pad's walk never arrives.
constexpr float kReach = 100.0f;
// A smaller tilt of the stick is no input.
constexpr float kDeadZone = 0.4f;

CTHeroStandIn* g_hero = nullptr;

}  // namespace

CTHeroActorStandIn::CTHeroActorStandIn(VtgModelFile* model, CMPackage* chain)
    : actors::CTValObj(model, chain, model ? "sin" : nullptr, model ? kHeroMotions : 0) {
  traceId = 1;
  status = new ::CTCharStatus(kPlayerTypeId, 0);
  rec.state = 1;
  rec.flags |= actors::AF_PLAYER;
  rec.maxSpeed = kWalkSpeed;
  motionTable = kHeroSlots;
  motionSlotCount = int32_t(sizeof kHeroSlots);
  if (model) {
    // The sample figure stands 150 tall facing +z, where the game's figures
    // face -z at yaw 0: x and z negated turn it half round. Its bones run
    // along z and face -y.
    SetScale(-0.1f, 0.1f, -0.1f);
    lookForward = {0, -64, 0, 0}, lookYawAxis = {0, 0, -1, 0}, lookPitchAxis = {-1, 0, 0, 0};
  }
  PlaySlot(GetIdleMotion(), 1.0f, -1.0f, 0.0f, false);
}

CTHeroActorStandIn::~CTHeroActorStandIn() {
  delete status;
  status = nullptr;
}

bool CTHeroActorStandIn::AimFromPad() {
  VtgVector move;
  const float length = actors::GetPadMoveVector(&move, 0);
  if (inputLock || length - kDeadZone <= 0.0f) return false;
  const float heading = WrapAngle(std::atan2(move.z, move.x) + actors::GetCameraHeading());
  padTarget = {position.x + std::cos(heading) * kReach, position.y, position.z + std::sin(heading) * kReach, 1.0f};
  return true;
}

int32_t CTHeroActorStandIn::Think(actors::ActorRecord& r) {
  if (!AimFromPad()) return 1;
  r.target = &padTarget;
  r.state = 2;
  stuckCounter = 0;
  ChangeSphereFlags(0, 0x40);
  if (PlayingSlot() != GetWalkMotion()) PlaySlot(GetWalkMotion(), 1.0f, 0.1f, 0.0f, false);
  return 0;
}

int32_t CTHeroActorStandIn::Update() {
  // Only the pad's own walk: a scripted one keeps its points.
  if (rec.state == 2 && rec.target == &padTarget && !AimFromPad()) rec.target = nullptr;
  return actors::CTValObj::Update();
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
  a.rec.moveYaw = WrapAngle(-kHalfPi - entry[3]);
  a.rec.state = 1, a.rec.speed = 0.0f, a.rec.target = nullptr;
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
