// The story characters' table and the player loader.
#include "actors/PlayerLoader.h"

#include <cstdio>
#include <cstring>

#include "actors/CTPlayer.h"
#include "actors/CTSwordStyle.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"

namespace actors {

namespace {
constexpr uint32_t kLookBit = 0x40000000u;
constexpr const uint8_t* T = kPlayerMotionTable;
}  // namespace

// The characters' own motion tables belong to their classes; the player's
// serves every record until they are bound.
const StoryCharacter kStoryCharacters[kStoryCharacterCount] = {
    {1, "sin_00.vtr", "sin", T, T, 0, 10},           {0x20000001, "sin_02.vtr", "sin", T, T, 0, 10},
    {2, "sui_00.vtr", "sui", T, T, 29, 8},           {3, "yui_00.vtr", "yui", T, T, 33, 5},
    {4, "sou_00.vtr", "sou", T, T, 31, 5},           {6, "eig_00.vtr", "eig", T, T, 30, 5},
    {7, "enr_01.vtr", "enr", T, T, 19, 5},           {8, "gnr_00.vtr", "gnr", T, T, 20, 5},
    {9, "den_00.vtr", "den", T, T, 21, 5},           {0x40000009, "dde_00.vtr", "dde", T, T, 21, 5},
    {10, "rii_00.vtr", "rii", T, T, 23, 5},          {12, "sei_00.vtr", "sei", T, T, 25, 8},
    {13, "rei_00.vtr", "rei", T, T, 26, 8},          {14, "uzo_00.vtr", "uzo", T, T, 27, 8},
    {15, "muz_00.vtr", "muz", T, T, 28, 8},
};

const StoryCharacter* FindStoryCharacter(uint32_t idWord) {
  for (const StoryCharacter& c : kStoryCharacters)
    if (c.id == idWord) return &c;
  return nullptr;
}

// The technique motions are the sword-style slots' names.
const char* TechniqueMotionName(int32_t slot) {
  return slot < kTechniqueMotionCount ? SwordStyleMotionName(slot) : nullptr;
}

CTPlayer* LoadPlayer(uint32_t idWord, bool local, const float entry[4], CTPlayerLoadHost& host) {
  const uint32_t id = idWord & ~kLookBit;
  const StoryCharacter* c = FindStoryCharacter(id);
  if (!c) {
    std::fprintf(stderr, "player: character %#x is not in the story table\n", unsigned(idWord));
    return nullptr;
  }
  CMPackage* chain = host.PackageChain();
  auto* model = chain ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, c->model)) : nullptr;
  if (!model) {
    host.LoadWeaponPack(id);
    chain = host.PackageChain();
    model = chain ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, c->model)) : nullptr;
  }
  auto* p = new CTPlayer(model, host.PictureChain(), chain, c->prefix, kPlayerMotionCount,
                         local ? 0x80000001u : 1u);
  p->isSecondPlayer = local ? 0 : 1;
  p->padSlot = local ? 0 : 1;
  p->altMotionTable = c->altMotionTable;
  p->baseMotionTable = p->motionTable = c->motionTable;
  std::strncpy(p->charCode, c->prefix, sizeof p->charCode - 1);
  p->SetScale(0.1f, 0.1f, 0.1f);
  p->position = {entry[0], entry[1], entry[2], 1.0f};
  p->homePos = p->position;
  p->homePos.w = p->yaw;
  p->SetYaw(entry[3]);
  p->swordNo = c->swordNo;
  int32_t missing = 0;
  for (int32_t slot = 0; slot < kTechniqueMotionCount; ++slot)
    if (!p->ReplaceMotion(chain, TechniqueMotionName(slot), slot)) ++missing;
  if (missing)
    std::fprintf(stderr, "player: %d of %d technique motions of \"%s\" are missing; their slots keep their motions\n",
                 int(missing), int(kTechniqueMotionCount), c->prefix);
  if (std::strcmp(c->prefix, "sin") == 0) p->LoadSwordStyleMotions(&p->motion, chain, c->prefix, kTechniqueMotionBase);
  return p;
}

}  // namespace actors
