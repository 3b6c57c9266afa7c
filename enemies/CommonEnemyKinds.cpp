// The factory's makers of the common kinds: which sub-type, sword, motion
// map, speed and colour step each kind byte gives its enemy.
#include <cstdio>
#include <cstring>

#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyFactory.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace enemies {

namespace {

// Picks the colouring call made near the end of MakeCommonEnemy; with kNone no call is made and
// the enemy keeps just the m_nColour set before.
enum class Colour { kNone, kKke, kKmo, kHal, kKbo };

struct CommonSetup {
  uint8_t subType = 0;
  int32_t sword = -1;
  const uint8_t* map = nullptr;
  float maxSpeed = 1.0f;
  bool swordFlag = false, armed = false, handBones = false;
  Colour colour = Colour::kNone;
  int32_t variant = -1;  // set by the kind; -1 the spawn's own
};

bool In(uint8_t k, uint8_t lo, uint8_t hi) { return k >= lo && k <= hi; }

// A kind that matches no branch comes back with the defaults: sub-type 0, no sword and no motion
// map. These ranges must stay in step with RegisterCommonEnemyKinds, so that a newly registered
// kind also gets a branch here.
CommonSetup SetupOfKind(uint8_t k) {
  CommonSetup s;
  if (k == 0x16 || k == 0x17) {
    s.subType = 1, s.sword = 34, s.maxSpeed = 1.1f;
  } else if (k == 0x18 || k == 0x19) {
    s.subType = 6, s.sword = 38, s.map = kYatMotionMap;
  } else if (k == 0x1a || k == 0x1b || k == 0x28 || k == 0x45 || k == 0x46) {
    s.subType = 2, s.map = kKboMotionMap, s.colour = Colour::kKbo;
    s.sword = k == 0x1a ? 41 : k == 0x1b ? 42 : 39;
    // These kinds fix their variant themselves, so the spawn's variant byte decides their colour
    // but not m_nVariant. A spawn of 0x28 with variant 1 ends with m_nVariant 0 and colour 3.
    s.variant = k == 0x1a ? 1 : k == 0x1b ? 2 : 0;
  } else if (k == 0x1c || k == 0x29 || k == 0x3f || k == 0x47) {
    s.subType = 5, s.sword = 35, s.map = kKsiMotionMap, s.handBones = true, s.armed = true;
  } else if (In(k, 0x1d, 0x22) || In(k, 0x40, 0x42) || In(k, 0x2a, 0x33)) {
    s.subType = 1, s.sword = 34, s.maxSpeed = 1.1f, s.swordFlag = true, s.armed = true, s.colour = Colour::kKmo;
  } else if (In(k, 0x23, 0x27) || k == 0x43 || k == 0x44 || In(k, 0x34, 0x3d)) {
    s.subType = 0, s.sword = 36, s.handBones = true, s.swordFlag = true, s.armed = true, s.colour = Colour::kKke;
  } else if (In(k, 0x48, 0x4a)) {
    s.subType = 4, s.sword = 37, s.maxSpeed = 0.7f;
  } else if (k == 0x57 || k == 0x58) {
    s.subType = 3, s.sword = 40, s.map = kHalMotionMap, s.colour = Colour::kHal;
  }
  return s;
}

CTObj* MakeCommonEnemy(const EnemyMakeArgs& a) {
  CMEnemyWorld* w = GetEnemyWorld();
  CMPackage* chain = w ? w->PackageChain() : nullptr;
  const uint8_t kind = a.params.Kind();
  const CommonSetup s = SetupOfKind(kind);
  const char* prefix = a.info->motionPrefix;
  // The table gives the prefix "kke" to kinds of several different models, with a motion count of
  // 1. Those take the shared motion below; the others stay with what the constructor got.
  const bool shared = prefix && std::strcmp(prefix, "kke") == 0;
  auto* model = static_cast<VtgModelFile*>(a.model);
  const uint32_t count = s.subType == 6 ? 40u : uint32_t(a.info->motionCount);
  auto* e = new CTCommonEnemy(model, chain, prefix, count, s.map);
  e->m_nKind = kind;
  e->m_nSubType = s.subType;
  if (s.subType == 6) {
    char name[24];
    // Fills extra motion indices 0 to 4 from yaa_gok_08.vtm to yaa_gok_12.vtm, for both kinds of
    // this sub-type.
    for (int32_t i = 0; i < 5; ++i) {
      std::snprintf(name, sizeof name, "yaa_gok_%02d.vtm", 8 + i);
      e->LoadExtraMotion(chain, name, i);
    }
    e->m_nAttackEventBase = 182;
  }
  if (shared) {
    CTCommonEnemy::CreateSharedMotion(model, chain, e);
    e->UseSharedMotion();
  }
  if (s.sword >= 0) e->SetSword(s.sword);
  if (s.subType == 6) {
    // This sub-type starts with its sword put away, so the hand state and the record's flag change
    // together.
    e->SetSwordInHand(false);
    e->rec.flags |= actors::AF_SHEATHED;
  }
  e->rec.maxSpeed = s.maxSpeed;
  e->m_bSwordFlag = s.swordFlag ? 1 : 0;
  if (s.armed) e->m_pArmedMotionMap = kArmedMotionMap;
  if (s.handBones) e->InitHandBones();

  const uint8_t variant = s.variant >= 0 ? uint8_t(s.variant) : a.params.Variant();
  e->m_nVariant = variant;
  if (s.colour == Colour::kKbo) {
    static constexpr uint8_t kKboColours[5] = {1, 3, 2, 0, 4};
    // Variants of 5 and above fall back to the first entry, colour 1, which keeps the index inside
    // the table.
    e->m_nColour = a.params.Variant() < 5 ? kKboColours[a.params.Variant()] : kKboColours[0];
  } else {
    e->m_nColour = uint8_t(GetColourIndexOfKind(kind));
  }
  if (e->status) {
    // Init comes first and an element is laid over it; -1 makes no change. Among these kinds only
    // 0x57 and 0x58 can bring an element, such as 4 for variant 2.
    e->status->Init(kind, variant);
    if (a.element >= 0) e->status->ChangeElement(a.element, false);
  }
  e->statusType = kind;
  const float sc = GeneralScale(a.info->preScale);
  e->SetScale(sc, sc, sc);
  // CreateEnemy has already put the wrapped yaw in w. Both home fields are copied after the
  // position is filled, so home is the spawn point.
  e->position = {a.position.x, a.position.y, a.position.z, a.position.w};
  e->yaw = e->targetYaw = a.position.w;
  e->m_vHome = e->position;
  e->homePos = e->position;

  switch (s.colour) {
    case Colour::kKke: e->ApplyKkeColour(); break;
    case Colour::kKmo: e->ApplyKmoColour(); break;
    case Colour::kHal: e->SetupHal(); break;
    case Colour::kKbo: e->SetupKbo(); break;
    case Colour::kNone: break;
  }

  EnemySense& sense = e->m_cSense;
  sense.m_pTarget = w ? w->PlayerObject() : nullptr;
  sense.m_fSightRange = a.params.SightRange();
  e->m_nGroup = a.params.Group();
  e->m_nDefeatFlag = a.params.FlagNumber();
  e->m_nAttackByte = a.params.AttackByte();
  sense.m_nMaxAttackers = a.params.MaxAttackers();
  sense.m_fNearRange = a.params.NearRange();
  sense.m_bUseCone = a.useCone ? 1 : 0;
  e->SetupPlacement();
  // An alerted enemy starts chasing at once, after its target point is set if there is a target.
  // Otherwise just sub-type 6 is given its idle motion here.
  if (a.alerted) {
    if (sense.m_pTarget) e->SetTarget(sense.m_pTarget->GetPosition());
    e->StartChase();
  } else if (s.subType == 6) {
    e->PlaySlot(e->GetIdleMotion(), 1.0f, 0.05f, 0.0f, false);
  }
  return e;
}

}  // namespace

// Covers the kinds with a CTCommonEnemy row in GetEnemyKindInfo; 0x3e is skipped because it has no
// row. This must run before the first CreateEnemy of these kinds, and again after ResetEnemyKinds,
// or they are logged as not built and nothing is made.
void RegisterCommonEnemyKinds() {
  for (int32_t k = 0x16; k <= 0x4a; ++k)
    if (k != 0x3e) RegisterEnemyKind(uint8_t(k), MakeCommonEnemy);
  RegisterEnemyKind(0x57, MakeCommonEnemy);
  RegisterEnemyKind(0x58, MakeCommonEnemy);
}

}  // namespace enemies
