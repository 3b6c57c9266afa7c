// The party: story characters beside the player, allies of an enemy kind,
// and the companion the map data holder asks for.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "actors/PlayerLoader.h"
#include "enemies/CTMoonObj.h"
#include "enemies/CTSpawnPoint.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTBg.h"
#include "field/CTEnemySlot.h"
#include "field/PartyLoader.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace field {

// Brings companions and allies into the field and gives them a shared view of the player.
// PlaceCompanion publishes the leader record, turns the map's flags into a character id and calls
// LoadPartyMembers, which builds a story character or passes an unknown id to LoadAlly as an enemy
// kind. The leader record points into the live player and field, so it has to be published after
// the player exists and withdrawn before either goes.
bool CompanionDeathless(int32_t id, uint8_t mode) {
  if (id == 9) return false;
  // The mode matters only for ids 8, 14 and 15: 8 can die in mode 1 but not in mode 2, and 14 and
  // 15 the other way round.
  if (id == 8 && mode == 1) return false;
  if ((id == 14 || id == 15) && mode == 2) return false;
  return true;
}

// The order of the tests is the priority when several bits are set. Flags 3 give 2 on most maps
// but 10 on map 26; flags 0x18 give 13, not 4. Zero means no companion.
int32_t CompanionForFlags(uint32_t flags, int32_t map) {
  if ((flags & 1u) && map != 26) return 2;
  if (flags & 2u) return 10;
  if (flags & 0x10u) return 13;
  if (flags & 8u) return 4;
  if (flags & 0x100u) return 9;
  return 0;
}

namespace {
uint32_t g_devCompanionFlags = 0;
}  // namespace

void SetDevCompanionFlags(uint32_t flags) { g_devCompanionFlags = flags; }

// Bits are only added, so clearing the stored flags later does not take them back out of the
// holder. Call it before PlaceCompanion reads them.
void ApplyDevCompanionFlags(CMMapDataImp* holder) {
  if (holder && g_devCompanionFlags) *holder->GetFlags() |= g_devCompanionFlags;
}

}  // namespace field

namespace {

constexpr float kPi = 3.14159265f, kHalfPi = 1.5707964f;

// What the party characters read of the player and the field, for the
// field alive now.
actors::CTPartyLeader g_leader;

bool ProjectForParty(const VtgVector& world, VtgVector* screen) {
  COFieldProcImp* field = GetFieldInstance();
  if (!field) return false;
  int32_t x = 0, y = 0;
  field->WorldToScreen(world, &x, &y);
  VtgVector d{world.x - field->eye.x, world.y - field->eye.y, world.z - field->eye.z, 0};
  const VtgVector& v = field->viewDirection;
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Depth is the distance along the view direction, not the projection's w. With a view of (0, 0,
  // 2) and a point 10 ahead, 20 / 2 gives 10; a zero-length view gives 0.
  const float depth = len > 0.0f ? (d.x * v.x + d.y * v.y + d.z * v.z) / len : 0.0f;
  *screen = {float(x), float(y), depth, 0};
  return true;
}

// The ally description: the enemy part of a placement record, both ranges
// 5000 so that the proximity rule spawns at once. The parameter word is the
// enemy's defeat flag, 317 for every ally.
void FillAllyDescription(uint8_t* params, int32_t kind) {
  std::memset(params, 0, enemies::kSpawnParamsSize);
  params[0] = uint8_t(kind);
  // Both values are stored low byte first: 317 as 0x3D, 0x01 and 5000 as 0x88, 0x13.
  const uint16_t flag = 317, range = 5000;
  params[2] = uint8_t(flag), params[3] = uint8_t(flag >> 8);
  params[8] = uint8_t(range), params[9] = uint8_t(range >> 8);
  params[10] = uint8_t(range), params[11] = uint8_t(range >> 8);
}

}  // namespace

// Hands out addresses rather than values, so the party sees the player's changes without another
// call. A replaced player needs a new one. With no player, only the eye and the projection are
// filled.
void COFieldProcImp::PublishPartyLeader() {
  g_leader = {};
  g_leader.eye = &eye;
  g_leader.project = ProjectForParty;
  if (actors::CTPlayer* p = actors::GetPlayer1()) {
    g_leader.actor = p;
    g_leader.inputLock = &p->inputLock;
    g_leader.stanceMode = &p->stanceMode;
    g_leader.inBattle = &p->inBattle;
    g_leader.breadcrumbs = p->breadcrumbs;
    g_leader.breadcrumbSlot = &p->breadcrumbSlot;
    g_leader.partyBeastCaller = &p->partyBeastCaller;
    g_leader.swordPropInHand = &p->sword.shown;
  }
  actors::SetPartyLeader(&g_leader);
}

void COFieldProcImp::WithdrawPartyLeader() {
  // Another field may have registered its own leader, and that one must stay.
  if (actors::GetPartyLeader() == &g_leader) actors::SetPartyLeader(nullptr);
  g_leader = {};
}

// Looks in the attached packages, then the chain, and reports through holder which package
// supplied the model, since the character's motions are loaded from that package too.
VtgModelFile* COFieldProcImp::FindCharacterModel(const char* name, uint32_t packId, CMPackage** holder) {
  auto find = [&](CMPackage** where) -> void* {
    for (int i = 0; i < kPackageSlots; ++i)
      if (packageSlots[i])
        if (void* d = CMPackage::FindData(packageSlots[i], name)) {
          *where = packageSlots[i];
          return d;
        }
    *where = packageChain;
    return packageChain ? CMPackage::FindData(packageChain, name) : nullptr;
  };
  void* data = find(holder);
  NoteLookup(name, data != nullptr, false);
  // Loading the pack can fill a slot, which is why the same search is worth repeating.
  if (!data && WeaponPackFile(packId)) {
    LoadWeaponPack(packId);
    data = find(holder);
    NoteLookup(name, data != nullptr, false);
  }
  if (!data) {
    // Every character stands somewhere: the placeholder takes its place.
    std::fprintf(stderr, "field: no model \"%s\", using the placeholder\n", name);
    data = FindMapFile("karikari_00.vtr", false, true);
    *holder = packageChain;
  }
  return static_cast<VtgModelFile*>(data);
}

CTObj* COFieldProcImp::LoadPartyMembers(uint32_t idWord, const VtgVector* at, uint8_t mode, float facing) {
  const actors::StoryCharacter* c = actors::FindStoryCharacter(idWord);
  // Bit 30 marks a variant: 0x40000009 becomes id 9 here, while the full word still chooses the
  // story entry and the "dde" motions.
  const int32_t id = int32_t(idWord & ~0x40000000u);
  CTPlayer* player = GetPlayer();
  if (!c) return LoadAlly(id, at);
  CMPackage* holder = nullptr;
  VtgModelFile* model = FindCharacterModel(c->model, uint32_t(id), &holder);
  auto* ch = new actors::CTPartyChar(model, holder, c->prefix, 240, c->motionTable);
  ch->altMotionTable = c->altMotionTable;
  field::SetModelByte55(model, 1);  // the party's materials take flag byte 55
  // An escort is made for id 7 on map 17, id 8 on map 80 and id 13 on map 48.
  if (id == 7 || (id == 8 && mapNo == 80) || (id == 13 && mapNo == 48)) {
    // The escort: an invisible object that keeps the member in view.
    if (id != 7 || mapNo == 17) {
      auto* model = static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, "moon_00.vtr"));
      auto* escort = new field::CTEnemySlot(new enemies::CTMoonObj(model, pictureChain, packageChain));
      escort->owner = this;
      objectList.Append(escort);
    }
  }
  if (id == 7) ch->InitHairChains(0);
  const int32_t type = id & 0x7FFFFFFF;
  if (id == 8 || id == 14 || id == 15) {
    ch->charMode = mode;
    ch->status->Init(ch->status->Type(), 0);
  }
  if (at) {
    ch->position = *at;
    ch->homePos = {at->x, at->y, at->z, ch->yaw};
  }
  ch->motionCount = 44;  // the named motions take the two slots after the character's own
  ch->rec.flags |= actors::AF_NO_CULL;
  ch->SetScale(0.1f, 0.1f, 0.1f);
  ch->yaw = ch->targetYaw = facing;
  if (player) ch->SetTarget(player->GetParamPosition());
  ch->status->Init(type, 0);
  ch->statusType = uint32_t(type);
  ch->charId = type;
  // Comes after the last status Init, so nothing that Init writes can undo it.
  if (field::CompanionDeathless(id, mode)) ch->status->SetDeathless();
  // The member stands idle until its caller clears this, as PlaceCompanion does.
  ch->thinkOff = 1;
  ch->chainLength = c->partyWord;
  ch->SetSword(c->swordNo);
  // The style motions start at 46: 44 of the character's own plus the two named ones.
  ch->LoadSwordStyleMotions(&ch->motion, holder, (idWord & 0x40000000u) ? "dde" : c->prefix, 46);
  ch->InitHandBones();
  ch->SetupByCharacter();
  objectList.Append(new field::CTActorSlot(ch));
  return ch;
}

// Only kinds 22 to 71 can be allies; others give null.
CTObj* COFieldProcImp::LoadAlly(int32_t kind, const VtgVector* at) {
  if (kind < 22 || kind > 71) return nullptr;
  uint8_t params[enemies::kSpawnParamsSize];
  FillAllyDescription(params, kind);
  const VtgVector where = at ? *at : VtgVector{0, 0, 0, 0};  // its w the yaw
  CTObj* made = nullptr;
  {
    // The factory puts the enemy into the object list itself.
    enemies::CTSpawnPoint point(enemies::SpawnPlacement{where, params});
    // One update is enough to spawn. The point is destroyed at the end of the block, and the enemy
    // outlives it in the object list.
    point.Update();
    made = point.m_pEnemy;
  }
  auto* enemy = dynamic_cast<actors::CTValObj*>(made);
  // An enemy that isn't an actor is returned without the ally setup below; a failed spawn returns
  // null here.
  if (!enemy) return made;
  enemy->rec.flags |= actors::AF_NO_CULL;
  enemy->charId = kind;
  if (CTPlayer* player = GetPlayer()) enemy->SetAction(0u, player->GetPosition());
  if (enemy->status) enemy->status->SetDeathless();
  if (mapNo == 0) enemy->SetSword(31);
  return enemy;
}

// Does nothing in versus play, which Flag5 marks, or before a player exists. The eye is moved even
// when no companion is due.
void COFieldProcImp::PlaceCompanion() {
  if (!mapData || mapData->GetFlag5()) return;
  CTPlayer* player = GetPlayer();
  if (!player) return;
  PublishPartyLeader();
  // With an entry yaw of 0, b is a quarter turn, so the eye goes 20 units along +x from the
  // player. The companion is 0.5 radians further round the same circle, at about +17.6 in x and
  // -9.6 in z.
  const float d = WrapAngle(-kHalfPi - entryPoint[3]);
  const float b = WrapAngle(d - kPi);
  const VtgVector p = *player->GetPosition();
  eye = {p.x + std::sin(b) * 20.0f, p.y, p.z + std::cos(b) * 20.0f, eye.w};
  const int32_t id = field::CompanionForFlags(*mapData->GetFlags(), mapNo);
  if (id == 0) return;
  const float c = WrapAngle(b + 0.5f);
  const VtgVector at{p.x + std::sin(c) * 20.0f, p.y, p.z + std::cos(c) * 20.0f, 1.0f};
  // The cast relies on the id being a story character. The ids chosen above are all below 22, so
  // one without a story entry comes back null from LoadAlly.
  if (auto* ch = static_cast<actors::CTPartyChar*>(LoadPartyMembers(uint32_t(id), &at, 0, entryPoint[3])))
    ch->thinkOff = 0;
}
