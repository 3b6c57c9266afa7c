// A small collision room for tests of the field's collision and of the
// actors that walk in it (y down: the floor at y 0, the ceiling at y -40).
//
//   floor    "TH_GROUND"    x -50..20, z -50..0, y 0
//   slope    "TH_GROUND"    x -50..20, z -80..-50, y = (z + 50) / 2 (rises to -15 at z -80)
//   wall     "TH_WALL"      x 20, y -40..0, z -80..30 (solid at x > 20)
//   ceiling  "TH_WALL"      y -40, x -50..20, z -80..30 (solid above)
//   patches  y 0, z 0..30: "TH_SHADOW" x -50..-20, "TH_WATER" x -20..0, "TH_MAPCHANGE" x 0..20
//
// Every face is solid on the side away from the room. AddRoomPlane adds the
// wall plane z = 30 facing -z, which closes the room at the patches' far edge.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "field/CTHitObj.h"
#include "tools/writers/VtgCollisionWriter.h"
#include "vtg/VtgCollision.h"

namespace room {

using P3 = std::array<float, 3>;

struct Triangle {
  P3 v[3];
  uint32_t name;  // index in the file's names
};

struct Room {
  writers::CollisionFileDesc desc;
  std::vector<Triangle> triangles;  // as written, for brute-force checks
};

inline P3 Cross(const P3& a, const P3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Adds the quad a b c d to the shape of the name, wound so the file's
// normal (v1 - v0) x (v2 - v1) points along solid.
inline void AddQuad(Room& r, uint32_t name, P3 a, P3 b, P3 c, P3 d, P3 solid) {
  writers::CollisionMeshDesc* shape = nullptr;
  for (auto& g : r.desc.groups[0].shapes)
    if (g.attribute == name) shape = &g;
  if (!shape) {
    r.desc.groups[0].shapes.push_back({});
    shape = &r.desc.groups[0].shapes.back();
    shape->attribute = name;
  }
  const P3 e0{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e1{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const P3 n = Cross(e0, e1);
  const bool flip = n[0] * solid[0] + n[1] * solid[1] + n[2] * solid[2] < 0.0f;
  const uint16_t base = uint16_t(shape->vertices.size());
  for (const P3& p : {a, b, c, d}) shape->vertices.push_back(p);
  auto tri = [&](uint16_t i, uint16_t j, uint16_t k) {
    if (flip) std::swap(j, k);
    shape->triangles.push_back({uint16_t(base + i), uint16_t(base + j), uint16_t(base + k), 0});
    const P3* q = &shape->vertices[base];
    r.triangles.push_back({{q[i], q[j], q[k]}, name});
  };
  tri(0, 1, 2);
  tri(0, 2, 3);
}

// names: the file's attribute names; the room's surfaces use the first five
// entries as wall, ground, shadow, water and map change.
inline Room MakeRoom(std::vector<std::string> names = {"TH_WALL", "TH_GROUND", "TH_SHADOW", "TH_WATER",
                                                       "TH_MAPCHANGE"}) {
  Room r;
  r.desc.names = names;
  r.desc.groups.push_back({"room", 1, {}});
  const uint32_t wall = 0, ground = 1, shadow = 2, water = 3, change = 4;
  const P3 down{0, 1, 0}, up{0, -1, 0};
  AddQuad(r, ground, {-50, 0, -50}, {20, 0, -50}, {20, 0, 0}, {-50, 0, 0}, down);
  AddQuad(r, ground, {-50, -15, -80}, {20, -15, -80}, {20, 0, -50}, {-50, 0, -50}, {0, 2, -1});
  AddQuad(r, wall, {20, -40, -80}, {20, -40, 30}, {20, 0, 30}, {20, 0, -80}, {1, 0, 0});
  AddQuad(r, wall, {-50, -40, -80}, {20, -40, -80}, {20, -40, 30}, {-50, -40, 30}, up);
  AddQuad(r, shadow, {-50, 0, 0}, {-20, 0, 0}, {-20, 0, 30}, {-50, 0, 30}, down);
  AddQuad(r, water, {-20, 0, 0}, {0, 0, 0}, {0, 0, 30}, {-20, 0, 30}, down);
  AddQuad(r, change, {0, 0, 0}, {20, 0, 0}, {20, 0, 30}, {0, 0, 30}, down);
  return r;
}

// A relocated collision file in guest memory, from the game heap.
class RoomFile {
 public:
  explicit RoomFile(const writers::CollisionFileDesc& desc) {
    const std::vector<uint8_t> bytes = writers::WriteCollisionMesh(desc);
    size_ = uint32_t(bytes.size());
    p_ = static_cast<uint8_t*>(GetHeapMng()->Alloc(size_, 16, 1));
    std::memcpy(p_, bytes.data(), size_);
    ok_ = VtgCollision__Relocate(file(), size_) == 0;
  }
  ~RoomFile() { GetHeapMng()->Free(p_); }
  RoomFile(const RoomFile&) = delete;
  RoomFile& operator=(const RoomFile&) = delete;
  VtgCollision* file() const { return reinterpret_cast<VtgCollision*>(p_); }
  bool ok() const { return ok_; }

 private:
  uint8_t* p_ = nullptr;
  uint32_t size_ = 0;
  bool ok_ = false;
};

// A hit registry for one test: its list and the field's own record. Records
// appended with Add are freed with it.
class Registry {
 public:
  Registry() {
    self = new CTHitObj;
    CTHitObj::InitRegistry(self, &list);
  }
  ~Registry() {
    for (HitObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) n->value.get()->flags = 0;
    CTHitObj::RemoveDead();
    CTHitObj::InitRegistry(nullptr, nullptr);
    delete self;
  }
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  CTHitObj* Add(CTHitObj* r) {
    list.Append(r);
    return r;
  }
  CTHitObj* AddModel(const VtgCollision* file, uint8_t kind = 14, const VtgMatrix* owner = nullptr) {
    auto* r = new CTHitObj;
    r->SetModel(owner, kind, file, 1.0f, nullptr, nullptr);
    return Add(r);
  }
  CTHitObj* AddSphere(const VtgMatrix* owner, uint8_t kind, float radius) {
    auto* r = new CTHitObj;
    r->SetSphere(owner, kind, nullptr, radius, nullptr);
    return Add(r);
  }
  // The plane z = 30 facing -z.
  CTHitObj* AddRoomPlane() {
    auto* r = new CTHitObj;
    const VtgVector point{0, 0, 30, 1}, normal{0, 0, -1, 0};
    r->SetPlane(&point, &normal, 0);
    return Add(r);
  }

  HitObjList list;
  CTHitObj* self = nullptr;
};

// An owner matrix on the game heap (placed objects keep theirs in guest memory).
class OwnerMatrix {
 public:
  explicit OwnerMatrix(float x = 0, float y = 0, float z = 0) {
    m = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1));
    VtgMath__MtxIdentity(m);
    m->col[3] = {x, y, z, 1.0f};
  }
  ~OwnerMatrix() { GetHeapMng()->Free(m); }
  OwnerMatrix(const OwnerMatrix&) = delete;
  OwnerMatrix& operator=(const OwnerMatrix&) = delete;
  VtgMatrix* m;
};

// Query masks: the map's kind 14 and the plane kind with every attribute.
inline constexpr uint32_t kAllAttributes = 0x7FFu << 20;
inline constexpr uint32_t kMapMask = 1u << 14 | 1u << 15 | kAllAttributes;

}  // namespace room
