// The everyday way to make particles: the spawn functions stamp the
// manager's owner tag and store what the caller gives after the kind's
// initialisation, and the 2D sprite functions make screen sprites in one
// bound 2D list. Every function answers null when no particle was made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "particles/CTParticle.h"

class CMParticleMng;
class CMPictureList;
class ParticleList;
struct CMTexNameEntry;
struct ParticleNode;
struct VtgPacket;
struct VtgTextureEntry;

CTParticle* SpawnParticle(uint8_t kind, uint16_t texSet, const VtgVector* position);
CTParticle* SpawnParticle3D(uint8_t kind, uint16_t texSet, const VtgVector* position);
CTParticle* SpawnParticleWithVelocity(uint8_t kind, uint16_t texSet, const VtgVector* position, float vx, float vy,
                                      float vz, float vw);
CTParticle* SpawnParticleWithOffset(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                    const VtgVector& offset);
CTParticle* SpawnFollowingParticle(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                   const VtgVector* follow);
CTParticle* SpawnFollowingParticleWithAlpha(uint8_t kind, uint16_t texSet, const VtgVector* position,
                                            const VtgVector* follow, const float* alphaSource);
// Ends every 3D particle of the kind; how many.
int32_t KillParticlesOfKind(uint8_t kind);
// Owners call it as they go: no particle keeps naming them.
void ForgetParticleOwner(const void* owner);
// An object that goes with points particles follow ends those particles.
int32_t KillParticlesFollowingIn(const void* begin, size_t size);

// 2D sprites.
CTParticle* CreateSpriteXY(uint16_t texSet, int32_t x, int32_t y, float angle);
CTParticle* CreateSpriteXYZ(uint16_t texSet, int32_t x, int32_t y, float depth, float angle);
CTParticle* CreateRectSprite(int32_t x, int32_t y, int32_t width, int32_t height, float depth, float angle);
CTParticle* CreateSprite(uint16_t texSet, float depth);
CTParticle* CreateSpriteByNameXY(const char* name, int32_t x, int32_t y, float angle);
CTParticle* CreateSpriteByName(const char* name, int32_t x, int32_t y, float depth, float angle);
// The texture set id of a picture name, 0 when the registry or the list
// lacks it; a picture reloaded since is registered again.
uint16_t FindSpriteTexture(const char* name);
const VtgTextureEntry* FindSpriteTextureEntry(const char* name);
CTParticleBase* GetSpriteAt(int32_t n);
// Unlinks the node (the particle is not released); the next node's particle.
CTParticleBase* EraseSpriteNode(ParticleNode* node);
// UpdateParticleMng is the interface's (iface/CMParticleMng.h).
void DrawParticles2D(VtgPacket* packet);

// The manager of a process without a field.
void CreateSpriteParticleMng(const CMTexNameEntry* names, int32_t count, CMPictureList* pictures,
                             const VtgVector* viewDirection, const VtgVector* eye);
void CreateSpriteParticleMngEmpty(CMPictureList* pictures, const VtgVector* viewDirection, const VtgVector* eye);
// Leaves a field's manager alone.
void DestroySpriteParticleMng();
void BindSpriteList(CMParticleMng* mng, ParticleList* list, int32_t textureCount);
void ClearSpriteBinding();
ParticleList* GetBoundSpriteList();
// A manager going away drops a binding to its list.
void ForgetSpriteList(const ParticleList* list);
