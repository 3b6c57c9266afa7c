/*
 * Makes, finds and ends particles through the current manager, and keeps one binding to the 2D
 * list that sprites are looked up in. The spawn functions ask the manager for a particle, stamp
 * its owner tag on it and then store the caller's extra values; sprites go through NewSprite,
 * which does no stamping. The sprite functions share g_binding: CreateSpriteParticleMng or
 * BindSpriteList has to set it before sprites can be found by name or position, and it has to be
 * dropped when its list goes away. Without a manager nothing is spawned and the kill functions
 * return 0.
 */
#include "particles/ParticleSpawn.h"

#include <cstring>

#include "graphics/CMPictureList.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "particles/CMParticleMngImp.h"

namespace {

struct SpriteBinding {
  // Set when the manager belongs to someone else: DestroySpriteParticleMng then leaves it alone,
  // and FindSpriteTexture works on page 0.
  uint8_t ownedByField = 0;
  ParticleList* list = nullptr;
  ParticleNode* cursor = nullptr;
  // Upper limit on the name table entries FindSpriteTexture looks at.
  int32_t textureCount = 0;
};

SpriteBinding g_binding;

CTParticle* Stamp(CMParticleMngImp* mng, CTParticle* p) {
  if (p) p->m_pOwner = mng->GetOwnerTag();
  return p;
}

CTParticle* NewSprite(uint16_t texSet, float x, float y, float depth, float angle) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  if (!mng) return nullptr;
  const VtgVector at{x, y, depth, 0.0f};
  CTParticle* p = mng->Create(0, texSet, &at, 1);
  if (!p) return nullptr;
  p->m_vRotation.x = angle;
  p->m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
  if (g_binding.list) g_binding.cursor = g_binding.list->End();
  return p;
}

}  // namespace

CTParticle* SpawnParticle(uint8_t kind, uint16_t texSet, const VtgVector* position) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  return mng ? Stamp(mng, mng->Create(kind, texSet, position, 0)) : nullptr;
}

CTParticle* SpawnParticle3D(uint8_t kind, uint16_t texSet, const VtgVector* position) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  return mng ? Stamp(mng, mng->Create3D(kind, texSet, position)) : nullptr;
}

CTParticle* SpawnParticleWithVelocity(uint8_t kind, uint16_t texSet, const VtgVector* position, float vx, float vy,
                                      float vz, float vw) {
  CTParticle* p = SpawnParticle(kind, texSet, position);
  if (p) p->m_vVelocity = {vx, vy, vz, vw};
  return p;
}

CTParticle* SpawnParticleWithOffset(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                    const VtgVector& offset) {
  CTParticle* p = SpawnParticle(kind, texSet, position);
  if (p) p->m_vOffset = offset;
  return p;
}

CTParticle* SpawnFollowingParticle(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                   const VtgVector* follow) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  return mng ? Stamp(mng, mng->CreateFollowing(kind, texSet, position, follow)) : nullptr;
}

CTParticle* SpawnFollowingParticleWithAlpha(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                            const VtgVector* follow, const float* alphaSource) {
  CTParticle* p = SpawnFollowingParticle(kind, texSet, position, follow);
  // Only the pointer is stored, so the float must stay valid as long as the particle may read it.
  if (p) p->m_pAlphaSource = alphaSource;
  return p;
}

int32_t KillParticlesOfKind(uint8_t kind) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  if (!mng) return 0;
  int32_t n = 0;
  ParticleList* list = mng->GetList3D();
  // Clearing the flags leaves the node linked, so the walk can go on through node->next; a
  // particle of the kind whose flags were already 0 is counted too.
  for (ParticleNode* node = list->Begin(); node != list->End(); node = node->next)
    if (node->particle->m_nKind == kind) node->particle->m_nFlags = 0, ++n;
  return n;
}

void ForgetParticleOwner(const void* owner) {
  if (CMParticleMngImp* mng = CMParticleMngImp::Instance()) mng->ForgetOwner(owner);
}

int32_t KillParticlesFollowingIn(const void* begin, size_t size) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  return mng ? mng->KillFollowersIn(begin, size) : 0;
}

CTParticle* CreateSpriteXY(uint16_t texSet, int32_t x, int32_t y, float angle) {
  return NewSprite(texSet, float(x), float(y), 0.0f, angle);
}

CTParticle* CreateSpriteXYZ(uint16_t texSet, int32_t x, int32_t y, float depth, float angle) {
  return NewSprite(texSet, float(x), float(y), depth, angle);
}

CTParticle* CreateRectSprite(int32_t x, int32_t y, int32_t width, int32_t height, float depth, float angle) {
  CTParticle* p = NewSprite(0, float(x), float(y), depth, angle);
  // The rectangle's size is kept in the texture size fields, cut to 16 bits: 65536 would be stored
  // as 0.
  if (p) p->m_nFlags |= PF_UNTEXTURED, p->m_nTexWidth = uint16_t(width), p->m_nTexHeight = uint16_t(height);
  return p;
}

CTParticle* CreateSprite(uint16_t texSet, float depth) { return NewSprite(texSet, 0.0f, 0.0f, depth, 0.0f); }

CTParticle* CreateSpriteByNameXY(const char* name, int32_t x, int32_t y, float angle) {
  return NewSprite(FindSpriteTexture(name), float(x), float(y), 0.0f, angle);
}

CTParticle* CreateSpriteByName(const char* name, int32_t x, int32_t y, float depth, float angle) {
  return NewSprite(FindSpriteTexture(name), float(x), float(y), depth, angle);
}

// Two numbers are in play: the registry's index for the picture, and the entry's place in the
// manager's name table, which is the id returned. For a name at place 3 whose registry index is
// 40, slot 3 of the page is made to hold 40 and 3 is returned. The first entry's id is 0 as well,
// so 0 alone does not prove that the name was missing.
uint16_t FindSpriteTexture(const char* name) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  CMTextureMng* registry = CMTextureMng::Get();
  if (!mng || !registry || !name) return 0;
  const uint32_t index = registry->GetIndex(name);
  if (index >= registry->GetCount()) return 0;
  const CMTexNameEntry* names = mng->GetTextureNameTable();
  const int32_t count = g_binding.textureCount < mng->GetNameCount() ? g_binding.textureCount : mng->GetNameCount();
  for (int32_t i = 0; names && i < count; ++i) {
    // Blank and end-marked entries are passed over, not taken as the end of the table; both tests
    // come before strcmp so that it gets a real name.
    if (!names[i].name || names[i].name.addr == kTexNameEnd || std::strcmp(names[i].name.get(), name) != 0) continue;
    const int32_t page = g_binding.ownedByField ? 0 : int32_t(names[i].word);
    // A picture reloaded since the manager was made sits in another slot.
    if (mng->GetTextureEntry(page, i) != index) mng->SetTextureEntry(mng->GetPictureList(), page, i, index);
    return uint16_t(i);
  }
  return 0;
}

const VtgTextureEntry* FindSpriteTextureEntry(const char* name) {
  CMTextureMng* registry = CMTextureMng::Get();
  if (!registry || !name) return nullptr;
  const uint32_t index = registry->GetIndex(name);
  return index < CMPictureList::GetTextureCount() ? CMPictureList::GetTexture(index) : nullptr;
}

// Positions count from 0 at the head. In a list of three, 2 gives the last sprite, while 3 walks
// onto the sentinel and gives null, leaving the cursor where it was.
CTParticleBase* GetSpriteAt(int32_t n) {
  ParticleList* list = g_binding.list;
  if (!list || n < 0) return nullptr;
  ParticleNode* node = list->Begin();
  for (int32_t i = 0; i < n && node != list->End(); ++i) node = node->next;
  if (node == list->End()) return nullptr;
  g_binding.cursor = node;
  return node->particle;
}

CTParticleBase* EraseSpriteNode(ParticleNode* node) {
  ParticleList* list = g_binding.list;
  if (!list || !node || node == list->End()) return nullptr;
  // The cursor must leave the node before Erase frees it.
  if (g_binding.cursor == node) g_binding.cursor = list->End();
  ParticleNode* next = list->Erase(node);
  return next != list->End() ? next->particle : nullptr;
}

void DrawParticles2D(VtgPacket* packet) {
  if (CMParticleMng* mng = CMParticleMng::Get()) mng->Draw2D(packet, 0);
}

void CreateSpriteParticleMng(const CMTexNameEntry* names, int32_t count, CMPictureList* pictures,
                             const VtgVector* viewDirection, const VtgVector* eye) {
  // A manager made elsewhere (the field's) is used but not ended here.
  const bool existed = CMParticleMng::Get() != nullptr;
  // Whether a manager existed has to be read before this call, since afterwards there may be one
  // either way.
  CMParticleMng::Create(names, count, pictures, viewDirection, eye, 256);
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  g_binding.ownedByField = existed ? 1 : 0;
  g_binding.list = mng ? mng->GetList2D() : nullptr;
  g_binding.textureCount = count;
  g_binding.cursor = nullptr;
}

// With no names and a count of 0, FindSpriteTexture answers 0 for any name.
void CreateSpriteParticleMngEmpty(CMPictureList* pictures, const VtgVector* viewDirection, const VtgVector* eye) {
  CreateSpriteParticleMng(nullptr, 0, pictures, viewDirection, eye);
}

void DestroySpriteParticleMng() {
  if (g_binding.ownedByField) return;
  // The list goes with its manager.
  if (CMParticleMngImp* mng = CMParticleMngImp::Instance(); mng && g_binding.list == mng->GetList2D())
    g_binding.list = nullptr, g_binding.cursor = nullptr;
  CMParticleMng::Destroy();
}

// Marks the manager as someone else's, so DestroySpriteParticleMng will not end it.
void BindSpriteList(CMParticleMng*, ParticleList* list, int32_t textureCount) {
  g_binding.list = list;
  g_binding.ownedByField = 1;
  g_binding.textureCount = textureCount;
  g_binding.cursor = nullptr;
}

// With the flag back at 0, DestroySpriteParticleMng no longer returns early.
void ClearSpriteBinding() {
  g_binding.ownedByField = 0;
  g_binding.list = nullptr;
}

ParticleList* GetBoundSpriteList() { return g_binding.list; }

void ForgetSpriteList(const ParticleList* list) {
  // A binding already moved to another list survives the old list's end.
  if (g_binding.list != list) return;
  g_binding = SpriteBinding{};
}
