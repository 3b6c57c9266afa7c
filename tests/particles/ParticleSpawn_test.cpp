// The spawn functions and the 2D sprite functions over the bound list.
#include <gtest/gtest.h>

#include "ParticleFixture.h"
#include "particles/ParticleSpawn.h"

namespace {

using ptest::BehaviourSwap;

// The Spawn tests also use the number after this one as a kind that no particle has.
constexpr uint8_t kTestKind = 120;

// What a particle held when its behaviour first ran, kept apart from the particle because the
// spawn functions overwrite some of these fields afterwards.
struct Seen {
  float velocity = 0, offset = 0;
  const float* alpha = nullptr;
  const void* owner = nullptr;
};
Seen g_seen;

// Records only at phase 0, so g_seen holds the state during the kind's initialisation and not that
// of a later update.
void Recording(CTParticleBase& p) {
  if (p.m_nPhase != 0) return;
  g_seen = {p.m_vVelocity.x, p.m_vOffset.x, p.m_pAlphaSource, p.m_pOwner};
  p.m_nPhase = 1;
}

// The swap is a member, so the test kind runs Recording for the whole of each test and gets its
// own behaviour back with the fixture's end.
class Spawn : public ptest::Particles {
 protected:
  BehaviourSwap swap{kTestKind, Recording};
};

TEST_F(Spawn, WhatTheCallerGivesIsStoredAfterTheKindsInitialisation) {
  // With room for a single particle, each spawn below gets the same object again, which is what
  // lets the test see values left from the life before.
  CMParticleMngImp* mng = Make(1);
  int tag = 0;
  mng->SetOwnerTag(&tag);
  const VtgVector at{1, 2, 3, 1};
  static const float alpha = 0.5f;

  CTParticle* p = SpawnParticleWithVelocity(kTestKind, 4, &at, 5, 6, 7, 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_vVelocity.w, 8.0f);
  EXPECT_EQ(p->m_pOwner, &tag);
  // The position's w is 0 although the caller's vector has 1 there, so it is not a plain copy of
  // all four components.
  EXPECT_EQ(p->m_vPosition.w, 0.0f);
  // A mark for the next life: if the new offset were stored before the initialisation, Recording
  // would see 9 instead of this 3.
  p->m_vOffset.x = 3.0f;
  // Clearing the flags ends the particle, and the update that follows takes it back for reuse.
  // Both are needed before the next spawn, as the pool has no other.
  p->m_nFlags = 0;
  mng->Update();

  p = SpawnParticleWithOffset(kTestKind, 4, &at, VtgVector{9, 0, 0, 0});
  EXPECT_EQ(g_seen.velocity, 5.0f) << "the previous life's velocity";
  EXPECT_EQ(g_seen.offset, 3.0f) << "the offset comes after";
  EXPECT_EQ(p->m_vOffset.x, 9.0f);
  p->m_nFlags = 0;
  mng->Update();

  p = SpawnFollowingParticleWithAlpha(kTestKind, 4, &at, &at, &alpha);
  // Null during the initialisation and set on return, so a behaviour cannot rely on its alpha
  // source in its first call.
  EXPECT_EQ(g_seen.alpha, nullptr);
  EXPECT_EQ(p->m_pAlphaSource, &alpha);
  // The address itself is kept, not a copy of the point, so the followed vector must outlive the
  // particle.
  EXPECT_EQ(p->m_pFollow, &at);
}

TEST_F(Spawn, KillParticlesOfKindEndsOnlyThe3DParticlesOfThatKind) {
  CMParticleMngImp* mng = Make(8);
  SpawnParticle(kTestKind, 0, nullptr);
  SpawnParticle(kTestKind, 0, nullptr);
  // The last argument of 1 puts this one in the 2D list, so it has the same kind as the two above
  // but must survive the kill.
  CTParticle* sprite = mng->Create(kTestKind, 0, nullptr, 1);
  EXPECT_EQ(KillParticlesOfKind(kTestKind + 1), 0);
  EXPECT_EQ(KillParticlesOfKind(kTestKind), 2);
  EXPECT_TRUE(sprite->IsAlive());
  mng->Update();
  EXPECT_EQ(mng->GetList3D()->Count(), 0u);
  EXPECT_EQ(mng->GetList2D()->Count(), 1u);
}

TEST_F(Spawn, AnOwnerThatGoesIsForgottenByEveryParticleNamingIt) {
  CMParticleMngImp* mng = Make(8);
  // Only the addresses matter. The owner is named by one 3D and one 2D particle, so both lists
  // have to be searched, while the particle naming the other address keeps it.
  int owner = 0, other = 0;
  CTParticle* a = SpawnParticle(kTestKind, 0, nullptr);
  CTParticle* b = mng->Create(kTestKind, 0, nullptr, 1);
  CTParticle* c = SpawnParticle(kTestKind, 0, nullptr);
  a->m_pOwner = b->m_pOwner = &owner;
  c->m_pOwner = &other;
  ForgetParticleOwner(&owner);
  EXPECT_EQ(a->m_pOwner, nullptr);
  EXPECT_EQ(b->m_pOwner, nullptr);
  EXPECT_EQ(c->m_pOwner, &other);
}

// Adds nothing to the base fixture, but gives these tests a suite without the swapped test kind.
class Sprites : public ptest::Particles {};

TEST_F(Sprites, MadeInTheBoundListInOrder) {
  CreateSpriteParticleMngEmpty(nullptr, &viewDirection, &eye);
  ASSERT_NE(CMParticleMngImp::Instance(), nullptr);
  CTParticle* first = CreateSpriteXYZ(0, 10, 20, 3.0f, 0.5f);
  CTParticle* rect = CreateRectSprite(1, 2, 30, 40, 0.0f, 0.0f);
  CTParticle* corner = CreateSprite(0, 1.0f);
  ASSERT_TRUE(first && rect && corner);
  EXPECT_EQ(GetSpriteAt(0), first);
  EXPECT_EQ(GetSpriteAt(2), corner);
  EXPECT_EQ(GetSpriteAt(3), nullptr);
  EXPECT_EQ(first->m_vPosition.y, 20.0f);
  EXPECT_EQ(first->m_vRotation.x, 0.5f);
  EXPECT_EQ(first->RenderMode(), 0u);
  EXPECT_TRUE(rect->m_nFlags & PF_UNTEXTURED);
  EXPECT_EQ(rect->m_nTexHeight, 40);
  EXPECT_EQ(corner->m_vPosition.x, 0.0f);
  // Erasing returns the particle that followed the erased one, and the indices close up: rect
  // moves from 1 to 0.
  EXPECT_EQ(EraseSpriteNode(GetBoundSpriteList()->Begin()), rect);
  EXPECT_EQ(GetSpriteAt(0), rect);
  DestroySpriteParticleMng();
  EXPECT_EQ(CMParticleMng::Get(), nullptr);
  EXPECT_EQ(GetBoundSpriteList(), nullptr);
}

TEST_F(Sprites, AReloadedPictureIsRegisteredAgain) {
  const uint32_t old = AddTexture("pic", 16, 16);
  CMTexNameEntry* names = Names({"other", "pic"}, 2);
  CreateSpriteParticleMng(names, 2, nullptr, &viewDirection, &eye);
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  EXPECT_EQ(mng->GetTextureEntry(2, 1), old);
  CMTextureMng::Get()->FreeSlot(old);
  // Loaded between freeing and reloading so that it can take the freed slot and "pic" lands in
  // another. The assertion below confirms this, since with an unchanged slot the test would prove
  // nothing.
  AddTexture("filler", 8, 8);
  const uint32_t now = AddTexture("pic", 32, 8);
  ASSERT_NE(now, old);
  // The lookup does more than return the index: it also puts the new slot in the manager's entry,
  // as the next check shows.
  EXPECT_EQ(FindSpriteTexture("pic"), 1);
  EXPECT_EQ(mng->GetTextureEntry(2, 1), now);
  EXPECT_FLOAT_EQ(mng->GetUScaleTable()[1], 1.0f);
  EXPECT_EQ(FindSpriteTexture("filler"), 0) << "in the registry, not in the list";
  // An unlisted name gives 0, which is also the index of the first listed name, "other".
  EXPECT_EQ(FindSpriteTexture("nowhere"), 0);
  DestroySpriteParticleMng();
}

TEST_F(Sprites, AFieldsManagerOutlivesTheMenusDestroyCall) {
  CMParticleMngImp* mng = Make(8);
  // Binding a manager made elsewhere does not hand it over: the destroy call below leaves it in
  // place and sprites can still be made.
  BindSpriteList(mng, mng->GetList2D(), 0);
  DestroySpriteParticleMng();
  EXPECT_EQ(CMParticleMng::Get(), mng);
  EXPECT_NE(CreateSpriteXY(0, 1, 1, 0.0f), nullptr);
  CreateSpriteParticleMngEmpty(nullptr, &viewDirection, &eye);  // a menu opened over the field
  // Ends only the menu's manager and makes the field's current again.
  DestroySpriteParticleMng();
  EXPECT_EQ(CMParticleMng::Get(), mng);
  // Once the binding is cleared, the same destroy call no longer spares the field's manager, so
  // the order of these two calls matters.
  ClearSpriteBinding();
  DestroySpriteParticleMng();
  EXPECT_EQ(CMParticleMng::Get(), nullptr);
}

}  // namespace
