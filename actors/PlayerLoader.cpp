// The story characters' table and the player loader.
#include "actors/PlayerLoader.h"

#include <cstdio>
#include <cstring>

#include "actors/CTMotionSlots.h"
#include "actors/CTPlayer.h"
#include "actors/CTSwordStyle.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"

namespace actors {

namespace {
// Bit 30 of an id word, which LoadPlayer strips before its search.
constexpr uint32_t kLookBit = 0x40000000u;
}  // namespace

// Each record plays its character's own pair; the second is also the one the
// same figure stands with in the field (CTNpcTables).
const StoryCharacter kStoryCharacters[kStoryCharacterCount] = {
    {1, "sin_00.vtr", "sin", kSinTables.slots.slot, kSinTables.scene.slot, 0, 10},
    {0x20000001, "sin_02.vtr", "sin", kSinTables.slots.slot, kSinTables.scene.slot, 0, 10},
    {2, "sui_00.vtr", "sui", kSuiTables.slots.slot, kSuiTables.scene.slot, 29, 8},
    {3, "yui_00.vtr", "yui", kYuiTables.slots.slot, kYuiTables.scene.slot, 33, 5},
    {4, "sou_00.vtr", "sou", kSouTables.slots.slot, kSouTables.scene.slot, 31, 5},
    {6, "eig_00.vtr", "eig", kEigTables.slots.slot, kEigTables.scene.slot, 30, 5},
    {7, "enr_01.vtr", "enr", kEnrTables.slots.slot, kEnrTables.scene.slot, 19, 5},
    {8, "gnr_00.vtr", "gnr", kGnrTables.slots.slot, kGnrTables.scene.slot, 20, 5},
    {9, "den_00.vtr", "den", kDenTables.slots.slot, kDenTables.scene.slot, 21, 5},
    {0x40000009, "dde_00.vtr", "dde", kDdeTables.slots.slot, kDdeTables.scene.slot, 21, 5},
    {10, "rii_00.vtr", "rii", kRiiTables.slots.slot, kRiiTables.scene.slot, 23, 5},
    {12, "sei_00.vtr", "sei", kSeiTables.slots.slot, kSeiTables.scene.slot, 25, 8},
    {13, "rei_00.vtr", "rei", kReiTables.slots.slot, kReiTables.scene.slot, 26, 8},
    {14, "uzo_00.vtr", "uzo", kUzoTables.slots.slot, kUzoTables.scene.slot, 27, 8},
    {15, "muz_00.vtr", "muz", kMuzTables.slots.slot, kMuzTables.scene.slot, 28, 8},
};

// The whole word is compared, look bits included: 0x40000009 finds the "dde" record and 9 the
// "den" one. The result points into the constant table, so it stays valid and must not be freed.
const StoryCharacter* FindStoryCharacter(uint32_t idWord) {
  for (const StoryCharacter& c : kStoryCharacters)
    if (c.id == idWord) return &c;
  return nullptr;
}

// The technique motions are the sword-style slots' names.
const char* TechniqueMotionName(int32_t slot) {
  return slot < kTechniqueMotionCount ? SwordStyleMotionName(slot) : nullptr;
}

// Builds the player in a fixed order: record, model, object, then motions, which need the object
// to exist. The player is created with new and no pointer to it is kept here.
CTPlayer* LoadPlayer(uint32_t idWord, bool local, const float entry[4], CTPlayerLoadHost& host) {
  // Bit 29 survives this mask, so 0x20000001 still selects "sin_02.vtr", while 0x40000009 becomes
  // 9 and loads the "den" record.
  const uint32_t id = idWord & ~kLookBit;
  const StoryCharacter* c = FindStoryCharacter(id);
  if (!c) {
    std::fprintf(stderr, "player: character %#x is not in the story table\n", unsigned(idWord));
    return nullptr;
  }
  CMPackage* chain = host.PackageChain();
  auto* model = chain ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, c->model)) : nullptr;
  // The weapon pack is loaded only when the packages already present lack the model. The chain is
  // then fetched again, since the load may have changed its head; the new chain also serves the
  // motion lookups below.
  if (!model) {
    host.LoadWeaponPack(id);
    chain = host.PackageChain();
    model = chain ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, c->model)) : nullptr;
  }
  // The model may still be null here, so code using the player has to allow for that.
  auto* p = new CTPlayer(model, host.PictureChain(), chain, c->prefix, kPlayerMotionCount,
                         local ? 0x80000001u : 1u);
  p->isSecondPlayer = local ? 0 : 1;
  p->padSlot = local ? 0 : 1;
  p->altMotionTable = c->altMotionTable;
  // Both pointers start on the same table, with the alternative one kept apart in altMotionTable.
  p->baseMotionTable = p->motionTable = c->motionTable;
  std::strncpy(p->charCode, c->prefix, sizeof p->charCode - 1);
  p->SetScale(0.1f, 0.1f, 0.1f);
  p->position = {entry[0], entry[1], entry[2], 1.0f};
  p->homePos = p->position;
  p->homePos.w = p->yaw;
  p->SetYaw(entry[3]);
  p->swordNo = c->swordNo;
  int32_t missing = 0;
  // A failed replacement is only counted, so one missing motion does not stop the load and the
  // total is reported once.
  for (int32_t slot = 0; slot < kTechniqueMotionCount; ++slot)
    if (!p->ReplaceMotion(chain, TechniqueMotionName(slot), slot)) ++missing;
  if (missing)
    std::fprintf(stderr, "player: %d of %d technique motions of \"%s\" are missing; their slots keep their motions\n",
                 int(missing), int(kTechniqueMotionCount), c->prefix);
  // Matched by prefix rather than id, so both "sin" records, 1 and 0x20000001, get these motions.
  if (std::strcmp(c->prefix, "sin") == 0) p->LoadSwordStyleMotions(&p->motion, chain, c->prefix, kTechniqueMotionBase);
  return p;
}

}  // namespace actors
