/*
 * Hands out, steps and takes back particles, and keeps the texture table and screen sprites that
 * go with them. The Create calls take a particle from a pool and append it to the 3D or 2D list,
 * where it stays until Update finds it no longer alive. RunList then unlinks it, and Release
 * returns it to its pool or deletes it when it is not pooled. Code that ends a particle therefore
 * clears its flags and leaves the freeing to that step. The constructor fills the texture table,
 * builds the first pool and makes the object the one Instance returns.
 */
#include "particles/CMParticleMngImp.h"

#include <algorithm>
#include <cstring>

#include "graphics/CMDebugText.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMSpriteDraw.h"
#include "graphics/CMTexNameList.h"
#include "graphics/CMTexRegistry.h"
#include "particles/ParticleBehaviours.h"
#include "particles/ParticleDefaultDraws.h"
#include "particles/ParticleKindsEveryday.h"
#include "particles/ParticleLog.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
#include "vtg/VtgTexCache.h"

namespace {

CMParticleMngImp* g_instance = nullptr;
uint32_t g_made = 0;

// Doubles from 1 until x is reached: 640 gives 1024, 512 stays 512 and 0 gives 1, which keeps the
// division in SetTextureEntry defined.
uint32_t PowerOfTwoAtLeast(uint32_t x) {
  uint32_t p = 1;
  while (p < x) p <<= 1;
  return p;
}

}  // namespace

CMParticleMngImp* CMParticleMngImp::Instance() { return g_instance; }

uint32_t CurrentParticleManager() { return g_instance ? g_made : 0; }

// The names, pictures, view direction and eye are kept as pointers, not copied, so they must
// outlive the manager.
CMParticleMngImp::CMParticleMngImp(const CMTexNameEntry* names, int32_t count, CMPictureList* pictures,
                                   const VtgVector* viewDirection, const VtgVector* eye, int32_t poolSize)
    : pictures_(pictures), names_(names), nameCount_(count), viewDirection_(viewDirection), eye_(eye) {
  CMTextureMng* registry = CMTextureMng::Get();
  int32_t dropped = 0;
  for (int32_t i = 0; names && registry && i < count; ++i) {
    const CMTexNameEntry& e = names[i];
    if (!e.name || e.name.addr == kTexNameEnd) continue;
    const uint32_t index = registry->GetIndex(e.name.get());
    if (index >= registry->GetCount()) continue;
    if (i >= kTextureIds || e.word >= uint32_t(kPages)) {
      ++dropped;
      continue;
    }
    SetTextureEntry(pictures, int32_t(e.word), i, index);
  }
  if (dropped) ParticleLog("texture names past id 511 or page 7 left out: %d", dropped);
  // At least one particle is needed: each later pool takes the capacity of the one before it, so a
  // 0 would carry through all eight.
  BuildPool(0, poolSize > 0 ? poolSize : 1);
  ResetEverydayKindStatics();
  ResetDefaultDrawStatics();
  Init();
  g_instance = this;
  ++g_made;
}

CMParticleMngImp::~CMParticleMngImp() {
  if (g_instance == this) g_instance = nullptr;
  ForgetSpriteList(&list2D_);
  for (ParticleList* list : {&list3D_, &list2D_}) {
    // Only unpooled particles are deleted one by one; pooled ones are elements of the pool arrays
    // and go with delete[] below, after the lists have been cleared.
    for (ParticleNode* n = list->Begin(); n != list->End(); n = n->next)
      if (!n->particle->IsPooled()) delete n->particle;
    list->Clear();
  }
  for (Pool& pool : pools_) {
    delete[] pool.stack;
    delete[] pool.particles;
  }
}

void CMParticleMngImp::BuildPool(int32_t i, int32_t n) {
  Pool& pool = pools_[i];
  pool.particles = new CTParticle[size_t(n)];
  pool.stack = new CTParticle*[size_t(n)];
  for (int32_t k = 0; k < n; ++k) {
    CTParticle* p = &pool.particles[k];
    p->m_nFlags = 0;
    p->m_nPool = uint8_t(i);
    p->m_bInPool = 1;
    pool.stack[k] = p;
  }
  // The stack starts full, with top on the last filled slot; an empty pool has top -1, and the
  // free count is top + 1.
  pool.top = n - 1;
  pool.capacity = n;
}

int32_t CMParticleMngImp::BuiltPools() const {
  int32_t n = 0;
  for (const Pool& pool : pools_) n += pool.particles != nullptr;
  return n;
}

CTParticle* CMParticleMngImp::TakeFromPool() {
  for (int32_t i = 0; i < kPools; ++i) {
    Pool& pool = pools_[i];
    // Pool 0 exists from the constructor, so i is at least 1 here. A pool size of 256 can thus
    // grow to 8 times 256, or 2048 particles, and built pools are kept until the manager ends.
    if (!pool.particles) BuildPool(i, pools_[i - 1].capacity);
    if (pool.top < 0) continue;
    CTParticle* p = pool.stack[pool.top];
    // The emptied slot is nulled because ReturnToPool takes a filled slot above top as a sign of a
    // second return.
    pool.stack[pool.top--] = nullptr;
    p->m_bInPool = 0;
    p->m_nFlags = 0;
    p->Recycle();
    p->m_nFlags = PF_ALIVE;
    ++p->m_nLife;
    return p;
  }
  ParticleLog("Memory Pool Over...");
  return nullptr;
}

bool CMParticleMngImp::ReturnToPool(CTParticle* particle) {
  if (!particle || particle->m_nPool >= kPools) return false;
  Pool& pool = pools_[particle->m_nPool];
  // Refused when the particle is marked as pooled, the stack is full or the slot it would fill is
  // taken; a second entry would let TakeFromPool hand the same particle out twice.
  if (particle->m_bInPool || pool.top + 1 >= pool.capacity || pool.stack[pool.top + 1]) {
    ParticleLog("particle already in pool %u: not returned again", particle->m_nPool);
    return false;
  }
  pool.stack[++pool.top] = particle;
  particle->m_bInPool = 1;
  return true;
}

void CMParticleMngImp::Release(CTParticleBase* p) {
  if (p->IsPooled()) {
    auto* pooled = static_cast<CTParticle*>(p);
    pooled->Recycle();
    ReturnToPool(pooled);
  } else {
    delete p;
  }
}

CTParticle* CMParticleMngImp::Append(CTParticle* p, bool in2D) {
  if (p) (in2D ? list2D_ : list3D_).PushBack(p);
  return p;
}

CTParticle* CMParticleMngImp::CreateBlank() {
  CTParticle* p = Append(TakeFromPool(), false);
  if (p) p->Reset();
  return p;
}

CTParticle* CMParticleMngImp::CreateBlank2D() {
  CTParticle* p = Append(TakeFromPool(), true);
  // Mode 0 is what keeps it in the 2D list; RunList moves a particle with another mode to the 3D
  // list.
  if (p) p->Reset(), p->SetRenderMode(0, 0);
  return p;
}

CTParticle* CMParticleMngImp::CreateBlankBright() {
  CTParticle* p = CreateBlank();
  if (p) p->m_nFlags |= PF_VISIBLE | PF_DOUBLECOLOR;
  return p;
}

void CMParticleMngImp::CreateBlankMany(CTParticle** out, uint32_t count) {
  // Only the low 16 bits count: 65537 makes one particle, 65536 none. Slots the pools could not
  // serve are set to null.
  for (uint32_t i = 0; i < (count & 0xFFFF); ++i) out[i] = CreateBlank();
}

CTParticle* CMParticleMngImp::CreateKind(uint8_t kind, const VtgVector* position) {
  CTParticle* p = Append(TakeFromPool(), false);
  if (p) p->Init(kind, position);
  return p;
}

CTParticle* CMParticleMngImp::Create(uint8_t kind, uint16_t texSet, const VtgVector* position, uint8_t in2D) {
  CTParticle* p = Append(TakeFromPool(), in2D != 0);
  if (p) p->m_nTexSet = texSet, p->Init(kind, position);
  return p;
}

CTParticle* CMParticleMngImp::CreateFollowing(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                              const VtgVector* follow) {
  CTParticle* p = Append(TakeFromPool(), false);
  if (p) p->m_nTexSet = texSet, p->InitFollowing(kind, position, follow);
  return p;
}

CTParticle* CMParticleMngImp::SpawnPlayerLightPillar(int32_t textureIndex) {
  const VtgVector* player = GetParticleWorld()->PlayerPosition();
  if (!player) return nullptr;
  CTParticle* p = CreateFollowing(27, uint16_t(textureIndex + kEffectTextureBase), player, player);
  if (p) p->m_pOwner = ownerTag_;
  return p;
}

CTParticleBase* CMParticleMngImp::GetParticleAt(int32_t n) const {
  ParticleNode* node = list3D_.Begin();
  for (int32_t i = 0; i < n && node != list3D_.End(); ++i) node = node->next;
  return node != list3D_.End() ? node->particle : nullptr;
}

bool CMParticleMngImp::SetTextureEntry(CMPictureList*, int32_t page, int32_t id, uint32_t registryIndex) {
  if (page < 0 || page >= kPages || id < 0 || id >= kTextureIds) {
    ParticleLog("texture entry page %d id %d left out", page, id);
    return false;
  }
  table_[page][id] = registryIndex;
  if (registryIndex >= CMPictureList::GetTextureCount()) return true;
  const VtgTextureEntry* entry = CMPictureList::GetTexture(registryIndex);
  const VtgTexture* texture = entry ? entry->texture.get() : nullptr;
  if (!texture) return true;
  const uint32_t w = VtgTexture__GetLevelWidth(texture, 0), h = VtgTexture__GetLevelHeight(texture, 0);
  // The scale is the share of the next power of two that the picture fills: 640 by 480 gives
  // 640/1024 = 0.625 and 480/512 = 0.9375. It is kept per id, so the last page to set an id
  // decides it.
  uScale_[id] = float(w) / float(PowerOfTwoAtLeast(w));
  vScale_[id] = float(h) / float(PowerOfTwoAtLeast(h));
  return true;
}

uint32_t CMParticleMngImp::GetTextureEntry(int32_t page, int32_t id) const {
  if (page < 0 || page >= kPages || id < 0 || id >= kTextureIds) return 0;
  return table_[page][id];
}

void CMParticleMngImp::ForgetOwner(const void* owner) {
  if (!owner) return;
  for (ParticleList* list : {&list3D_, &list2D_})
    for (ParticleNode* n = list->Begin(); n != list->End(); n = n->next)
      if (n->particle->m_pOwner == owner) n->particle->m_pOwner = nullptr;
}

int32_t CMParticleMngImp::KillFollowersIn(const void* begin, size_t size) {
  const auto lo = reinterpret_cast<uintptr_t>(begin), hi = lo + size;
  auto in = [&](const void* p) { return reinterpret_cast<uintptr_t>(p) >= lo && reinterpret_cast<uintptr_t>(p) < hi; };
  int32_t n = 0;
  for (ParticleList* list : {&list3D_, &list2D_})
    for (ParticleNode* node = list->Begin(); node != list->End(); node = node->next) {
      CTParticleBase* p = node->particle;
      if (!p->IsAlive() || !(in(p->m_pFollow) || in(p->m_pAlphaSource) || in(p->m_pOwner))) continue;
      // Flags of 0 end the particle but leave its node in the list; RunList unlinks and releases
      // it later. The pointers are cleared at once because the memory they name may be gone by
      // then.
      p->m_nFlags = 0;
      p->m_pFollow = nullptr, p->m_pAlphaSource = nullptr, p->m_pOwner = nullptr;
      ++n;
    }
  return n;
}

void CMParticleMngImp::RunList(ParticleList& list, bool is3D, bool paused) {
  for (ParticleNode* node = list.Begin(); node != list.End();) {
    CTParticleBase* p = node->particle;
    // Particles of other passes are left wholly alone, so one ended with flags 0 also stays listed
    // until the mode is off.
    if (modelPassOnly_ && (p->m_nFlags & PF_PASS_MASK) != 0x1000000) {
      node = node->next;
      continue;
    }
    // A particle ended between frames is not called again.
    const bool run = p->IsAlive() && (modelPassOnly_ || !paused || (p->m_nFlags & PF_NOPAUSE));
    if (run) RunParticleBehaviour(p->m_nKind, *p);
    // Tested again because the behaviour may have ended the particle. The node is erased before
    // Release, since a pooled particle can be handed out again and must not still be listed here.
    if (!p->IsAlive()) {
      node = list.Erase(node);
      Release(p);
    } else if (is3D && p->RenderMode() == 0) {
      // The render mode decides the list. Update runs the 3D list first, so a particle moved to
      // list2D_ is visited again in the same frame, while one moved the other way waits for the
      // next.
      node = list.Erase(node);
      list2D_.PushBack(p);
    } else if (!is3D && p->RenderMode() != 0) {
      node = list.Erase(node);
      list3D_.PushBack(p);
    } else {
      node = node->next;
    }
  }
}

void CMParticleMngImp::Update() {
  std::erase_if(screenSprites_, [](const std::unique_ptr<CMSprite2D>& p) { return !(p->flags & kSpriteAlive); });
  CMParticleWorld* world = GetParticleWorld();
  // When this is false the 3D list is frozen whole: nothing in it runs, and ended particles wait
  // to be released. The 2D list runs regardless.
  const bool run3D = modelPassOnly_ || (world->HasField() && !world->SecondListBusy() && world->EffectsEnabled());
  const bool paused = world->EffectsPaused();
  ++frames_;
  if (run3D) RunList(list3D_, true, paused);
  RunList(list2D_, false, paused);
}

void CMParticleMngImp::DrawScreenSprites(VtgPacket* packet, int32_t group) {
  if (screenSprites_.empty()) return;
  std::vector<const CMSprite2D*> sprites;
  sprites.reserve(screenSprites_.size());
  for (const auto& p : screenSprites_) sprites.push_back(p.get());
  DrawSpriteLayer(
      packet, sprites.data(), int32_t(sprites.size()), group,
      [](uint16_t set, const void* user) {
        const auto* mng = static_cast<const CMParticleMngImp*>(user);
        return mng->ScreenSpriteSlot(set);
      },
      this);
}

CMSprite2D* CMParticleMngImp::NewScreenSprite() {
  if (int32_t(screenSprites_.size()) >= kScreenSprites) return nullptr;
  // Each sprite has its own allocation, so the returned pointer survives growth of the vector.
  screenSprites_.push_back(std::make_unique<CMSprite2D>());
  return screenSprites_.back().get();
}

const char* CMParticleMngImp::ScreenSpriteTextureName(int32_t set) const {
  if (!names_ || set < 0 || set >= nameCount_ || names_[set].name.addr == kTexNameEnd) return nullptr;
  return names_[set].name.get();
}

int32_t CMParticleMngImp::ScreenSpriteSlot(int32_t set) const {
  // Every sprite of every frame asks, and the chain is long: the answers
  // change only when pictures load or go.
  if (set < 0 || set >= nameCount_) return CMPictureList::FindSlotOrNone(pictures_, ScreenSpriteTextureName(set));
  if (keptSlots_.size() != size_t(nameCount_)) keptSlots_.assign(size_t(nameCount_), KeptSlot{});
  KeptSlot& kept = keptSlots_[size_t(set)];
  const uint32_t now = TextureNamesGeneration();
  if (kept.generation != now) kept = {now, CMPictureList::FindSlotOrNone(pictures_, ScreenSpriteTextureName(set))};
  return kept.slot;
}

int32_t CMParticleMngImp::FindScreenSpriteTexture(const char* name) {
  for (int32_t i = 0; name && i < nameCount_; ++i) {
    const char* n = ScreenSpriteTextureName(i);
    // The first entry without a name ends the search, so names behind it are not found.
    if (!n) break;
    if (std::strcmp(n, name) == 0) return i;
  }
  return -1;
}

void CMParticleMngImp::DebugPrint(CMDebugText* text) {
  if (!text) return;
  text->Printf("3D:%d, 2D:%d\n", int(list3D_.Count()), int(list2D_.Count()));
  text->Printf("Particle:%d\n", int(list3D_.Count() + list2D_.Count()));
}

CMParticleMng* CreateParticleMngImp(const void* names, int32_t count, CMPictureList* pictures,
                                    const VtgVector* viewDirection, const VtgVector* eye, int32_t poolSize) {
  return new CMParticleMngImp(static_cast<const CMTexNameEntry*>(names), count, pictures, viewDirection, eye,
                              poolSize);
}

void DestroyParticleMngImp(CMParticleMng* mng) { delete mng; }
