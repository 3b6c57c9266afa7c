// Arbitrary bytes relocated as a collision file and registered as a model
// record (its names mapped to attributes), beside a sphere and a plane, then
// every query with a shape, mask and flags taken from the input.
#include <cmath>
#include <cstring>

#include "core/CMHeapMng.h"
#include "field/CTHitObj.h"

namespace {

// Taken from the last 44 bytes of the input, behind the collision file. The bits of ownerMatrix
// are separate switches: 1 gives the model the owner matrix, 2 passes 0.5 instead of 1, 4 sets a
// radius and 8 is the last argument of AttackSphere.
struct Params {
  float centre[3];
  float vector[3];
  float radius;
  uint32_t mask;
  uint32_t attackerFlags;
  uint32_t recordFlags;
  uint8_t kind;
  uint8_t attackKind;
  uint8_t ownerMatrix;
  uint8_t unused;
};
static_assert(sizeof(Params) == 44);

void Count(CTHitObj*, void* n) { ++*static_cast<int*>(n); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Leaves room for a whole collision header in front of the parameters, so reading c->state below
  // stays inside the copied file.
  if (size < sizeof(VtgCollision) + sizeof(Params) || size > (1u << 20)) return 0;
  const size_t fileSize = size - sizeof(Params);
  Params p;
  std::memcpy(&p, data + fileSize, sizeof p);
  auto* bytes = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(fileSize), 16, 1));
  auto* owner = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1));
  if (!bytes || !owner) return 0;
  std::memcpy(bytes, data, fileSize);
  VtgMath__MtxIdentity(owner);
  // The owner's place follows the query centre, with x halved and z fixed at 3, so the input can
  // bring shapes and queries near each other or far apart.
  owner->col[3] = {p.centre[0] * 0.5f, p.centre[1], 3.0f, 1.0f};
  auto* c = reinterpret_cast<VtgCollision*>(bytes);
  // A file that starts with state 0, is refused by the relocation or does not end at state 0 is
  // never registered, and no query runs.
  if (c->state != 0 && VtgCollision__Relocate(c, uint32_t(fileSize)) == 0 && c->state == 0) {
    HitObjList list;
    CTHitObj self;
    CTHitObj::InitRegistry(&self, &list);
    // The input may add any flag but kHitActive, which stays as the object already has it.
    self.flags |= p.attackerFlags & ~kHitActive;
    auto* model = new CTHitObj;
    model->SetModel(p.ownerMatrix & 1 ? owner : nullptr, p.kind % 20, c, p.ownerMatrix & 2 ? 0.5f : 1.0f, nullptr,
                    nullptr);
    // The input's radius can be negative; the model gets three times its magnitude, so -2 becomes
    // 6.
    model->radius = p.ownerMatrix & 4 ? std::fabs(p.radius) * 3.0f : 0.0f;
    model->flags |= p.recordFlags & ~kHitActive;
    list.Append(model);
    auto* sphere = new CTHitObj;
    sphere->SetSphere(owner, p.kind % 20, nullptr, p.radius, nullptr);
    list.Append(sphere);
    auto* plane = new CTHitObj;
    const VtgVector point{p.vector[0], p.vector[1], p.vector[2], 1.0f};
    const VtgVector normal{p.centre[2], p.centre[0], p.vector[1], 0.0f};
    plane->SetPlane(&point, &normal, 0);
    list.Append(plane);

    // The radius travels in w as well as in the separate argument of the sphere queries.
    const VtgVector centre{p.centre[0], p.centre[1], p.centre[2], p.radius};
    const VtgVector vector{p.vector[0], p.vector[1], p.vector[2], p.radius};
    // One result serves all the queries that take it, so each starts from what the one before left
    // there.
    CTHitResult r{};
    CTHitObj::SphereQueryAny(&self, p.mask, &centre, &r, p.radius);
    CTHitObj::SphereQueryNoFloors(&self, p.mask, &centre, &r, p.radius);
    CTHitObj::SphereQueryFloors(&self, p.mask, &centre, &r, p.radius);
    CTHitObj::SphereQueryCeilings(&self, p.mask, &centre, &r, p.radius);
    CTHitObj::QueryGround(&self, p.mask, &centre, &vector, &r);
    CTHitObj::QuerySegment(&self, p.mask, &centre, &vector, &r);
    CTHitObj::SweepSphere(&self, p.mask, &centre, &vector, &r);
    CTHitObj::SweepSphereBothSides(&self, p.mask, &centre, &vector, &r);
    int n = 0;
    CTHitAttack attack{centre, vector, 1.0f, p.attackKind, 0};
    CTHitObj::AttackCapsule(&self, p.mask, &attack, Count, &n);
    attack.kind = p.attackKind;
    CTHitObj::AttackSphere(&self, p.mask, &attack, Count, &n, p.ownerMatrix & 8);
    VtgVector out;
    CTHitObj::FindInCone(&self, &centre, &out, p.mask, p.radius);
    const VtgVector* at = nullptr;
    CTHitObj::FindNearby(&self, &at, p.mask, p.radius);
    CTHitObj::FindNearbyInCone(&self, p.mask, p.radius, p.vector[0]);
    CTHitObj::QuerySpheres(&self, p.mask, Count, &n);
    CTHitObj::GetKindClass(model);

    // RemoveDead takes no list, so it must run before the registry lets go of this one. The
    // registry is then cleared because self and list end with the block.
    for (HitObjList::Node* node = list.First(); node != list.End(); node = node->next.get())
      node->value.get()->flags = 0;
    CTHitObj::RemoveDead();
    CTHitObj::InitRegistry(nullptr, nullptr);
  }
  // The model and the sphere were given these blocks, so they are freed only after the list is
  // gone.
  GetHeapMng()->Free(owner);
  GetHeapMng()->Free(bytes);
  return 0;
}
