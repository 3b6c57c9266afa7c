// The party character's decisions: what to do from idle, following the
// player's stance, dropping down ledges and catching up along the trail.
#include "actors/CTPartyChar.h"

#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "core/Random.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

// Borrowed pointer shared by the party characters; it has to stay valid while it is set, and null
// means there is no player.
const CTPartyLeader* g_leader = nullptr;

// The flags of the hit spheres this class reads.
constexpr uint32_t kSphereOutOfSearch = 0x10000000, kSphereTargetGone = 0x2000, kSphereOutOfAttacks = 0x8;
constexpr uint32_t kSphereBladeStruck = 0x1000, kSphereSolid = 0x800;
constexpr uint32_t kGroundMask = 0x74F04C00;

float Distance(const VtgVector& a, const VtgVector& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

uint8_t Read(const uint8_t* p) { return p ? *p : 0; }

}  // namespace

const CTPartyLeader* GetPartyLeader() { return g_leader; }
void SetPartyLeader(const CTPartyLeader* leader) { g_leader = leader; }

uint32_t& PartyCheerCounter() {
  static uint32_t counter = 0;
  return counter;
}

CTPartyChar::CTPartyChar(VtgModelFile* m, CMPackage* chain, const char* prefix, uint32_t count,
                         const uint8_t* slotTable)
    : CTValObj(m, chain, prefix, count) {
  status = new ::CTCharStatus(2, 0);
  statusType = 2;
  chainLength = 1;
  baseMotionTable = slotTable;
  motionTable = slotTable;
  motionSlotCount = slotTable ? kPartySlotCount : 0;
  motion.speedScale = 1.0f / 3.0f;
  preUpdate = static_cast<void (CTValObj::*)(ActorRecord&)>(&CTPartyChar::PreUpdate);
  rec.state = 0;
}

// Clears the shared caller pointer only when it names this object, so it does not keep pointing at
// a destroyed character and another character's call is kept.
CTPartyChar::~CTPartyChar() {
  if (const CTPartyLeader* l = g_leader; l && l->partyBeastCaller && *l->partyBeastCaller == this)
    *l->partyBeastCaller = nullptr;
  delete status;
  status = nullptr;
}

int32_t CTPartyChar::CharType() const { return status ? status->Type() : 0; }

uint32_t CTPartyChar::Random(uint32_t range) { return GetRandom(range); }

void CTPartyChar::PlayMotion(int32_t m, float speed, float rate, float phase, bool once) {
  PlayMotionNumber(m, speed, rate, phase, once);
}

// targetPoint changes only on a find. Since r.target often points at it, a successful search also
// moves the target the record already follows.
void* CTPartyChar::FindNearbyTarget(float reach) {
  CMActorHits* hits = GetActorHits();
  if (!hits || !hitSphere) return nullptr;
  float at[4] = {0, 0, 0, 1};
  void* found = hits->FindNearby(hitSphere, TargetMask(), reach, at);
  if (found) targetPoint = {at[0], at[1], at[2], 1.0f};
  return found;
}

bool CTPartyChar::ProjectToScreen(const VtgVector& world, int32_t* x, int32_t* y, int32_t* z) {
  VtgVector screen;
  if (!g_leader || !g_leader->project || !g_leader->project(world, &screen)) return false;
  *x = int32_t(screen.x), *y = int32_t(screen.y), *z = int32_t(screen.z);
  return true;
}

void CTPartyChar::SetupByCharacter() {
  beastCount = 0;
  elementCount = 0;
  switch (CharType()) {
    case 7:
      elements[0] = 3, elements[1] = 4, elementCount = 2;
      break;
    case 8:
      elements[0] = charMode == 0 ? 1 : 4, elementCount = 1;
      break;
    case 9:
      elements[0] = 0, elements[1] = 4, elementCount = 2;
      break;
    case 10: {
      static constexpr uint8_t kByLevel[5][2] = {{2, 4}, {4, 3}, {3, 0}, {0, 1}, {1, 2}};
      const CTCharStatus* player = GetPlayerStatus();
      const int32_t level = player ? player->level : 0;
      // Levels 1 to 4 pick their own row; any other level, or no player status, takes row 0. Level
      // 3 gives elements 0 and 1.
      const int32_t row = level >= 1 && level <= 4 ? level : 0;
      elements[0] = kByLevel[row][0], elements[1] = kByLevel[row][1], elementCount = 2;
      break;
    }
    default:
      break;
  }
}

void CTPartyChar::UpdateCustomState(ActorRecord& r) {
  switch (r.state) {
    case 100:
      motionTable = altMotionTable;
      break;
    case 101:
      thinkOff = 0;
      motionTable = baseMotionTable;
      break;
    case 102:
      StateChain(r);
      break;
    case 103:
      StateCheer(r);
      break;
    case 104:
    case 105:
      StateBeast(r);
      break;
    case 106:
      StateDropDown(r);
      break;
    default:
      break;
  }
}

// One decision per call, in order: follow the player's stance, close the distance, then cheer,
// call a beast or start a chain. It returns 0 when a stance change or a move was started, and 1
// otherwise, even after an attack began.
int32_t CTPartyChar::Think(ActorRecord& r) {
  if (thinkOff) return 1;
  const CTPartyLeader* l = g_leader;
  CMActorHits* hits = GetActorHits();
  if (hits && hitSphere) {
    hits->SetKind(hitSphere, hostile ? 4 : 7);
    if (hostile && l && l->stanceMode) *l->stanceMode = 1;
  }
  if (FollowStance(r) == 1) return 0;
  if (!l || !l->actor) return 1;
  const VtgVector* playerPos = &l->actor->position;
  const bool dead = IsDead();
  float keep;
  if (Sheathed() || (dead && !hostile)) {
    keep = 24.0f;
    r.target = playerPos;
  } else {
    keep = 64.0f;
    if (r.state == 1) {
      if (void* near = FindNearbyTarget(80.0f)) {
        keep = hits->GetRadius(near) * 1.5f + 24.0f;
        r.target = &targetPoint;
      } else {
        r.target = playerPos;
      }
    }
  }
  const float d = r.target ? Distance(position, *r.target) : 0.0f;
  if (d > keep && !(dead && !Sheathed() && hostile)) {
    // Walking covers only the band from keep to 32; with keep at 64 a move is always a run.
    const int32_t m = d > 32.0f ? GetRunMotion() : GetWalkMotion();
    if (!IsPlayingSlot(m)) PlaySlot(m, 1.0f, 0.07f, 0.0f, false);
    r.state = 2;
    stuckCounter = 0;
    motion.SetSpeedScaleFlag(0);
    return 0;
  }
  if (r.state != 1 || Sheathed() || Read(l->inputLock) != 0 || (dead && hostile)) return 1;
  // The search reaches 80 but an attack needs 32 or less, measured to the point this search has
  // just stored.
  void* near = FindNearbyTarget(80.0f);
  if (!near || Distance(position, targetPoint) > 32.0f) return 1;
  r.target = &targetPoint;
  const uint32_t flags = hits->GetFlags(near);
  if (flags & kSphereTargetGone) {
    // cheerArmed is set when an attack is about to start and cleared below whatever the roll
    // gives, so a gone target gets one roll until the next attack.
    if (hostile && cheerArmed && Random(2) == 0) {
      uint32_t& cheers = PartyCheerCounter();
      if (Random(10) < 3) ++cheers;
      int32_t v;
      CTValObj* owner = AsActor(hits->GetOwner(near));
      if (owner && owner->IsAlive()) {
        // With a living owner the voices alternate: charMode 1 and an even counter give 2, the
        // next time 3. The occasional extra step above breaks the strict alternation.
        v = charMode * 2 + int32_t(cheers & 1);
        ++cheers;
      } else {
        v = charMode * 2 + 1;
      }
      PlayVoice(4, nullptr, v);
      PlaySlot(42, 1.0f, 0.03f, 0.0f, true);
      r.hitFlag8Timer = 3;
      r.state = 103;
    }
    cheerArmed = 0;
    return 1;
  }
  if (flags & kSphereOutOfAttacks) return 1;
  ChangeSphereFlags(0, kSphereBladeStruck);
  cheerArmed = 1;
  if (TryBeastActivation() == 1) return 1;
  StartChain(r);
  return 1;
}

// A character whose type has no attack chain does not attack.
void CTPartyChar::StartChain(ActorRecord& r) {
  const int32_t count = status ? status->CountEnemyChains() : 0;
  if (count <= 0) return;
  // Old steps must go first, since StateChain takes -1 as the end and could otherwise run into the
  // remains of a longer chain.
  for (int32_t& c : chain) c = -1;
  status->GetEnemyChain(int32_t(Random(uint32_t(count))), chain);
  if (chain[0] < 0) return;
  r.state = 102;
  const int32_t m = GetTechniqueMotion(chain[0]);
  attackFrameScale = MotionLength(m) * 60.0f;
  PlayMotion(m, 1.0f, 0.2f, 0.0f, false);
  attackWindowBits = 0;
  motionEventsFired = 0;
  chainStep = 0;
  motion.SetSpeedScaleFlag(1);
  stateStep = 0;
  SetMotionLoop(false);
  r.flags = (r.flags & ~AF_ROOT_MODE) | 0x10000000 | AF_REBASE_ROOT;
  RebaseRootMotion(r);
  PlayVoice(2, nullptr, 0);
  // A leftover struck flag would make StateChain break into the recoil on its first frame.
  ChangeSphereFlags(0, kSphereBladeStruck);
}

void CTPartyChar::PreUpdate(ActorRecord& r) {
  if (r.state == 0) return;
  // The solid flag comes on only by chance, during the first ten of each 128 frames, and goes off
  // on a frame where this fails, unless the hostile case below decides otherwise.
  if (r.frame % 128 < 10 && Random(3) == 0)
    ChangeSphereFlags(kSphereSolid, 0);
  else
    ChangeSphereFlags(0, kSphereSolid);
  const CTPartyLeader* l = g_leader;
  if (hostile && l && l->actor &&
      (l->actor->rec.state == 112 || (l->swordPropInHand && *l->swordPropInHand == 0))) {
    // Overrides the choice above. The mask drops bit 1, so frames 0..51 of each 64 are solid and
    // 52..63 are not: 51 & 0x3D is 49, 52 & 0x3D is 52.
    if ((r.frame & 0x3D) < 0x32)
      ChangeSphereFlags(kSphereSolid, 0);
    else
      ChangeSphereFlags(0, kSphereSolid);
  }
  const int32_t type = CharType();
  if (type >= 3 && type <= 21 && IsPlayingSlot(16)) {
    const float p = GetMotionPhase();
    SetLeftHandShape(p > 0.13f && p < 0.8f ? 0 : 2);
  }
}

// Returns 1 only when it starts sheathing or drawing. followCounter delays the copy of the player:
// counted from zero, sheathing starts on the fourth call and drawing on the ninth.
int32_t CTPartyChar::FollowStance(ActorRecord& r) {
  const CTPartyLeader* l = g_leader;
  if (!l || !l->actor || r.frame < 30 || Read(l->inputLock)) return 0;
  CMActorHits* hits = GetActorHits();
  if (l->actor->rec.flags & AF_SHEATHED) {
    if (Sheathed()) return 0;
    if (++followCounter < 4) return 0;
    // Forgets the last touch, because a remembered 4 would let the draw test below skip its wait.
    if (hits && hitSphere) hits->SetTouchedBy(hitSphere, 0);
    facingTarget = yaw;
    SetAction(3u, nullptr);
    followCounter = 0;
    PlaySe3D(3, r.rootPos);
    ChangeSphereFlags(kSphereOutOfSearch, 0);
    return 1;
  }
  if (!Sheathed()) return 0;
  ++followCounter;
  if (followCounter < 9 && !(hits && hitSphere && hits->GetTouchedBy(hitSphere) == 4)) return 0;
  r.flags |= AF_DREW_WITH_PLAYER;
  facingTarget = yaw;
  SetAction(4u, nullptr);
  followCounter = 0;
  PlaySe3D(1, r.rootPos);
  ChangeSphereFlags(0, kSphereOutOfSearch);
  if (hostile && l->inBattle) *l->inBattle = 1;
  return 1;
}

int32_t CTPartyChar::TryDropDown(ActorRecord& r) {
  if (r.airFrames < 4) return 0;
  CMActorHits* hits = GetActorHits();
  if (!hits) return 0;
  CTActorContact ground{};
  const VtgVector down{0, 10000.0f, 0, 0};
  if (!hits->QueryGround(hitSphere, kGroundMask, position, down, &ground)) return 0;
  // y grows downward, so the ground must lie more than 8 below: from y 100, ground at 108 is
  // refused and at 109 starts the drop.
  if (ground.point[1] <= position.y + 8.0f) return 0;
  r.state = 106;
  PlaySlot(26, 1.0f, 0.08f, 0.3334f, true);
  PlayVoice(16, nullptr, 0);
  r.speed *= 1.15f;
  if (r.speed > 1.0f) r.speed = 1.0f;
  return 1;
}

void CTPartyChar::StateDropDown(ActorRecord& r) {
  MoveForward(r);
  if ((r.flags & AF_LANDED) || !(r.flags & AF_AIRBORNE)) {
    r.state = 3;
    PlaySlot(GetLandMotion(), 1.0f, 0.34f, 0.5f, true);
    SpawnLandingSplash(r);
  }
}

int32_t CTPartyChar::CatchUpWarp() {
  if (warpCooldown) {
    --warpCooldown;
    return 0;
  }
  const CTPartyLeader* l = g_leader;
  if (!l || rec.frame % 8 != 0 || hostile || Read(l->inputLock)) return 0;
  const VtgVector p = worldCopy.col[3];
  if (l->eye && Distance(p, *l->eye) < 20.0f) return 0;
  // A point the projection cannot place counts as in view: no warp onto it.
  auto inView = [this](const VtgVector& v) {
    int32_t x = 0, y = 0, z = 0;
    if (!ProjectToScreen(v, &x, &y, &z)) return true;
    return z >= -9 && x >= -359 && x <= 359 && y >= -271 && y <= 271;
  };
  if (inView(p)) return 0;
  const uint8_t slot = Read(l->breadcrumbSlot);
  if (slot < 4 || !l->breadcrumbs) return 0;
  // Starts at the entry before slot and steps back, as adding 3 modulo 4 is minus 1: slot 6 tries
  // 1, 0, 3, 2. The first point out of view wins, so the character does not pop up on screen.
  uint32_t i = uint32_t(slot - 1) % 4u;
  for (int n = 0; n < 4; ++n, i = (i + 3u) % 4u) {
    if (inView(l->breadcrumbs[i])) continue;
    position = l->breadcrumbs[i];
    warpCooldown = 16;
    return 1;
  }
  // With the four points in view nothing moves and no cooldown starts, so a later eighth frame can
  // try again.
  return 0;
}

}  // namespace actors
