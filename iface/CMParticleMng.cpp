// Where the particle subsystem binds its manager.
#include "iface/CMParticleMng.h"

#include "iface/CMSprite2D.h"

namespace {
CMParticleMng* g_particleMng = nullptr;
CMParticleMngCreate g_create = nullptr;
CMParticleMngDestroy g_destroy = nullptr;
}  // namespace

void BindParticleMng(CMParticleMngCreate create, CMParticleMngDestroy destroy) {
  g_create = create;
  g_destroy = destroy;
}

CMParticleMng* CMParticleMng::Get() { return g_particleMng; }

CMParticleMng* CMParticleMng::Create(const void* names, int32_t count, CMPictureList* pictures,
                                     const VtgVector* viewDirection, const VtgVector* eye, int32_t capacity) {
  // While a manager exists, a second call ignores its arguments and returns that one; with no
  // create function bound the answer is null.
  if (g_particleMng || !g_create) return g_particleMng;  // one at a time
  g_particleMng = g_create(names, count, pictures, viewDirection, eye, capacity);
  return g_particleMng;
}

void CMParticleMng::Destroy() {
  CMParticleMng* mng = g_particleMng;
  // Cleared before the destroy function runs, so anything that calls Get during the teardown sees
  // null. A repeated Destroy then does nothing.
  g_particleMng = nullptr;
  if (mng && g_destroy) g_destroy(mng);
}

CMSprite2D* CreateScreenSprite(int32_t textureSet, float depth) {
  CMSprite2D* s = g_particleMng ? g_particleMng->NewScreenSprite() : nullptr;
  if (!s) return nullptr;
  SetScreenSpriteTexture(s, textureSet);
  s->depth = depth;
  // The bits are or-ed in, so flags the manager already set on the new sprite survive.
  s->flags |= kSpriteAlive | kSpriteVisible;
  return s;
}

CMSprite2D* CreateScreenRectSprite(float x, float y, float width, float height, float depth, float rotation) {
  // The -1 is stored as texture set 0xFFFF, and the untextured flag is added once the sprite
  // exists.
  CMSprite2D* s = CreateScreenSprite(-1, depth);
  if (!s) return nullptr;
  s->flags |= kSpriteUntextured;
  s->x = x, s->y = y, s->rotation = rotation;
  // The cast drops the fraction, so 12.9 becomes 12; sizes must lie within 0..65535 for the
  // conversion to be defined.
  s->width = static_cast<uint16_t>(width), s->height = static_cast<uint16_t>(height);
  return s;
}

CMSprite2D* CreateScreenSpriteByName(const char* name, float x, float y, float depth, float rotation) {
  // The name is looked up first, so an unknown one returns null without asking the manager for a
  // sprite.
  const int32_t set = FindScreenSpriteTexture(name);
  CMSprite2D* s = set >= 0 ? CreateScreenSprite(set, depth) : nullptr;
  if (s) s->x = x, s->y = y, s->rotation = rotation;
  return s;
}

int32_t FindScreenSpriteTexture(const char* name) { return g_particleMng && name ? g_particleMng->FindScreenSpriteTexture(name) : -1; }

void SetScreenSpriteTexture(CMSprite2D* sprite, int32_t textureSet) {
  // Any negative set becomes 0xFFFF, so real set numbers must stay below 65535 to remain distinct
  // from it.
  if (sprite) sprite->textureSet = textureSet < 0 ? 0xFFFF : static_cast<uint16_t>(textureSet);
}

void UpdateParticleMng() {
  if (g_particleMng) g_particleMng->Update();
}
