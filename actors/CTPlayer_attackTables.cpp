// The player's fighting tables and the stand-in of its world.
#include "actors/CTPlayerAttack.h"

#include "actors/CTPlayer.h"

namespace actors {

namespace {

// Lookup tables and small pure functions turn a finisher category, an element, a level or an item
// number into motion, sound, effect and attack values. Levels and elements out of range are folded
// into the tables before a lookup, while a category without motions gives null and an unknown item
// gives -1 or 0, which the caller has to test. The same code holds the pointer to the world object
// that answers the player's questions about its surroundings; it starts on an inert world, so the
// getter never has a null to return.
constexpr int32_t kFinishers[12][3] = {
    {53, 54, 55}, {47, 48, 49}, {44, 45, 46}, {56, 57, 58}, {50, 51, 52}, {0, 0, 0},
    {0, 0, 0},    {65, 66, 67}, {62, 59, 64}, {63, 60, 61}, {69, 68, 81}, {0, 0, 0},
};
constexpr int32_t kHeightTechniques[4] = {173, 174, 169, 172};
constexpr int32_t kBeastEffects[5] = {40, 37, 43, 34, 46};
constexpr int32_t kBeastCalls[5] = {424, 427, 430, 433, 436};
constexpr int32_t kBeastStrikes[5] = {79, 82, 85, 88, 91};
constexpr float kFanYaw = 0.471239f;

int32_t Element(int32_t e) { return e >= 0 && e < 5 ? e : 0; }
int32_t Level(int32_t l) { return l < 1 ? 1 : l > 3 ? 3 : l; }

// The unbound world, before the field binds its own: finds nothing and makes
// nothing.
class UnboundPlayerWorld final : public CTPlayerWorld {
 public:
  bool FindInCone(void*, const VtgVector&, float, uint32_t, VtgVector*) override { return false; }
  int32_t ProbeSphere(void*, const VtgVector&, float, uint32_t) override { return -1; }
  bool ThrowSword(CTValObj&, const CTSwordThrow&) override { return false; }
  bool ThrowItem(CTValObj&, const CTItemThrow&) override { return false; }
  bool CreateAuras(CTValObj&, const CTAuraDiscs&) override { return false; }
  // The caller gets a reference it can write through, so even the inert world needs real storage;
  // a player number other than 1 uses entry 0.
  uint8_t& ThrownItems(int32_t player) override { return g_versusItemCount[player == 1 ? 1 : 0]; }
  void SetChargeByte(uint8_t) override {}
  bool IsItemBlocked() override { return false; }
  bool EffectsPaused() override { return false; }
  CMEffectHandle CreateEffectAt(int32_t, const VtgMatrix&) override { return {}; }
  CTValObj* TargetActor(void*) override { return nullptr; }
  int32_t TargetStatusId(void*) override { return -1; }
  void ElementOnSeal(void*, int32_t) override {}
  void StrikeRecord(void*, void*) override {}
  void SetAttackKind(void*, uint8_t) override {}
  void ClearTargetCounter(void*) override {}
};

UnboundPlayerWorld g_unbound;
CTPlayerWorld* g_world = &g_unbound;

}  // namespace

const int32_t* FinisherMotions(int32_t category) {
  // A row that starts with 0 has no motions, so categories 5, 6 and 11 give null just like one out
  // of range.
  if (category < 0 || category > 11 || kFinishers[category][0] == 0) return nullptr;
  return kFinishers[category];
}

int32_t FinisherSound(int32_t category) {
  switch (category) {
    case 7:
      return 412;
    case 8:
      return 413;
    case 9:
      return 414;
    case 10:
      return 416;
    default:
      return 411;
  }
}

int32_t ContextTechnique(int32_t recordKind, int32_t heightIndex) {
  // The kind is tested before the height: 11 gives 171 and 12 counts as handled at any height, and
  // just the remaining kinds use the height table.
  if (recordKind < 0) return kProbeNothing;
  if (recordKind == 11) return 171;
  if (recordKind == 12) return kProbeHandled;
  return heightIndex >= 0 && heightIndex < 4 ? kHeightTechniques[heightIndex] : kProbeNothing;
}

// The three levels of an element are consecutive numbers, so element 1 at level 3 gives 37 + 3 - 1
// = 39.
int32_t BeastEffectKind(int32_t element, int32_t level) { return kBeastEffects[Element(element)] + Level(level) - 1; }
int32_t BeastCallSound(int32_t element, int32_t level) { return kBeastCalls[Element(element)] + Level(level) - 1; }
int32_t BeastStrikeSound(int32_t element, int32_t level) { return kBeastStrikes[Element(element)] + Level(level) - 1; }

float BeastEffectDistance(int32_t element, int32_t level) {
  if (element == 1) return 0.0f;
  // Element 2 keeps its 9 units at level 3, where the others drop to 0.
  return Level(level) < 3 || element == 2 ? 9.0f : 0.0f;
}

CTActorAttack BuildBeastAttack(const VtgVector& centre, float radius, int32_t level, float ownPower) {
  static constexpr float kScale[3] = {1.0f, 1.5f, 2.5f};
  const int32_t l = Level(level);
  CTActorAttack a{};
  a.start[0] = centre.x, a.start[1] = centre.y, a.start[2] = centre.z, a.start[3] = 0.0f;
  // A radius of 4 at level 3 becomes 4 * 2.5 = 10, with attack kind 20.
  a.vector[3] = radius * kScale[l - 1];
  a.kind = static_cast<uint32_t>(17 + l);
  a.power = -1.5707964f - ownPower;
  a.extraByte = 0;
  return a;
}

int32_t ThrownItemKind(int32_t item) {
  switch (item) {
    case 21:
      return 2;
    case 22:
      return 0;
    case 23:
      return 1;
    default:
      return -1;
  }
}

int32_t ThrownObjectCount(int32_t item) { return item == 22 ? 3 : ThrownItemKind(item) >= 0 ? 1 : 0; }

float ThrownItemFan(int32_t item, int32_t i) {
  if (item != 22) return 0.0f;
  // Objects 0, 1 and 2 turn by -0.471, 0 and +0.471 radians, so the middle one flies straight.
  return static_cast<float>(i - 1) * kFanYaw;
}

CTPlayerWorld& GetPlayerWorld() { return *g_world; }
// The pointer is kept without taking ownership, so a bound world must outlive its use; null puts
// the inert one back.
void SetPlayerWorld(CTPlayerWorld* w) { g_world = w ? w : &g_unbound; }

}  // namespace actors
