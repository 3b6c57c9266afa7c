// A mesh record made through the actors' hit queries (the hovering
// machine's body): a blow lands where it touches the triangles, turned and
// moved with the owner's matrix, and not where only a sphere of the mesh's
// size would touch.
#include <gtest/gtest.h>

#include <cmath>

#include "SyntheticRoom.h"
#include "field/CTActorHitsImp.h"
#include "iface/CMActorHits.h"
#include "vtg/VtgMath.h"

namespace {

// A closed box of half size 5 about the origin, its faces solid inward.
room::Room Box() {
  room::Room r;
  r.desc.names = {"TH_GROUND"};  // the attribute the player's blows pick
  r.desc.groups.push_back({"box", 1, {}});
  const float h = 5;
  using room::AddQuad;
  AddQuad(r, 0, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, 1, 0});
  AddQuad(r, 0, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, -1, 0});
  AddQuad(r, 0, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}, {1, 0, 0});
  AddQuad(r, 0, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {-1, 0, 0});
  AddQuad(r, 0, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, 1});
  AddQuad(r, 0, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, -1});
  return r;
}

TEST(MeshRecord, ABlowLandsOnlyWhereTheTurnedMeshIs) {
  room::Registry registry;
  room::RoomFile file(Box().desc);
  ASSERT_TRUE(file.ok());
  CMActorHits* hits = GetFieldActorHits();
  // The matrices the records follow live in guest memory, as the enemies' do.
  auto* matrices = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(2 * sizeof(VtgMatrix), 16, 1));
  VtgMatrix& owner = matrices[0];
  VtgMath__MtxIdentity(&owner);
  VtgMath__MtxRotateY(&owner, &owner, 3.14159265f / 4);  // a corner points along +x
  const VtgVector at{100, 0, 0, 1};
  VtgMath__MtxTranslate(&owner, &owner, &at);
  int body = 0, attacker = 0;
  void* mesh = hits->AddModel(&owner, 4, &body, file.file(), 1.0f);
  ASSERT_NE(mesh, nullptr);
  VtgMatrix& blowAt = matrices[1];
  VtgMath__MtxIdentity(&blowAt);
  void* blade = hits->AddSphere(&blowAt, 2, &attacker, 1.0f);
  struct Case {
    const char* what;
    float x, z, radius;
    bool lands;
  } cases[] = {
      // Blows of radius 1 reach 1.7 into a kind-4 mesh; the turned box's
      // corner lies at x 107.07, an unturned box's face at 105.
      {"on the corner that the turn brings out", 108.0f, 0, 1.0f, true},
      {"past the corner", 109.5f, 0, 1.0f, false},
      {"beside a face: inside the mesh's sphere, off its triangles", 105.5f, 5.5f, 1.0f, false},
      {"a unit off the face", 104.24f, 4.24f, 1.0f, true},
  };
  for (const Case& c : cases) {
    CTActorAttack a{};
    a.start[0] = c.x, a.start[1] = 0, a.start[2] = c.z, a.start[3] = 1;
    a.vector[3] = c.radius;
    a.kind = 3;
    a.extraByte = 2;
    hits->ChangeFlags(mesh, 0, 0x88);
    void* struck = hits->AttackSphereRecord(blade, 0x100C78, a);
    EXPECT_EQ(struck == mesh, c.lands) << c.what;
  }
  hits->RemoveSphere(mesh);
  hits->RemoveSphere(blade);
  CTHitObj::RemoveDead();
  GetHeapMng()->Free(matrices);
}

}  // namespace
