// Drawable model trees from triangle meshes. Every surface becomes one
// primitive whose strips are indexed triangle lists over one shared vertex
// buffer. Skinned surfaces are cut into bone groups first fit: a triangle goes
// to the first group whose bones, with the triangle's, still number 8 or fewer,
// and its vertices are copied into that group with weights in the group's slots.
#include "tools/writers/ModelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "tools/writers/ByteAppend.h"

namespace writers {
namespace {

using P3 = std::array<float, 3>;

// Out-of-range values are clamped before scaling; 0.5 gives 127.5, which rounds to 128.
uint8_t Channel(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The bits set here must agree with what PackVertex writes, since VertexSize derives the stride
// from them. Texture coordinates and normals without weights give 0x11E3, a vertex of 8 + 12 + 12
// = 32 bytes. The weight count, 1 to 8, is stored less one from bit 14.
uint32_t TypeOf(const MeshSurface& s, uint32_t weights) {
  uint32_t t = 3u << 7 | 2u << 11;  // float positions, 16-bit indices
  if (s.uvs) t |= 3;
  if (s.colours) t |= 7u << 2;
  if (s.normals) t |= 3u << 5;
  if (weights) t |= 3u << 9 | (weights - 1) << 14;
  return t;
}

// One vertex in the layout above, weights already in the group's slots.
void PackVertex(std::vector<uint8_t>& out, const MeshSurface& s, const MeshVertex& v, const float* weights,
                uint32_t weightCount) {
  // Each attribute takes a multiple of four bytes, so the fields follow one another without
  // alignment padding.
  for (uint32_t i = 0; i < weightCount; i++) AppendLeFloat(out, weights[i]);
  if (s.uvs) AppendLeFloat(out, v.uv[0]), AppendLeFloat(out, v.uv[1]);
  if (s.colours)
    for (float c : v.colour) out.push_back(Channel(c));
  if (s.normals)
    for (float n : v.normal) AppendLeFloat(out, n);
  // Position must stay last: FinishBounds takes it from the final 12 bytes of each vertex.
  for (float p : v.position) AppendLeFloat(out, p);
}

// A primitive over vertices (already local to the group) and its triangles.
PrimitiveDesc Primitive(ModelDesc& model, const MeshSurface& s, const std::vector<MeshVertex>& vertices,
                        const std::vector<std::vector<float>>& weights, uint32_t weightCount,
                        const std::vector<uint16_t>& triangles) {
  std::vector<uint8_t> buffer;
  for (size_t i = 0; i < vertices.size(); i++)
    PackVertex(buffer, s, vertices[i], weightCount ? weights[i].data() : nullptr, weightCount);
  // Read before the push, so it is the number of the buffer about to be added.
  const int32_t index = int32_t(model.vertexBuffers.size());
  model.vertexBuffers.push_back(std::move(buffer));
  const uint32_t type = TypeOf(s, weightCount);
  PrimitiveDesc p;
  p.material = s.material;
  std::vector<P3> all;
  for (const MeshVertex& v : vertices) all.push_back(v.position);
  p.box = BoxOf(all);
  // Cut at whole triangles: 1,000 triangles are 3,000 indices, giving strips of 1,536 and 1,464.
  // The strips share the one buffer, so indices need no rebasing.
  const size_t perStrip = size_t(kStripTriangles) * 3;
  for (size_t first = 0; first < triangles.size(); first += perStrip) {
    const size_t end = std::min(triangles.size(), first + perStrip);
    DrawItemDesc item;
    item.vertexType = type;
    item.vertexCount = uint32_t(end - first);
    item.primitive = 3;
    item.indexed = true;
    item.buffer = index;
    item.indices.assign(triangles.begin() + long(first), triangles.begin() + long(end));
    std::vector<P3> points;
    // Only the vertices this strip uses, so its box can be tighter than the primitive's.
    for (uint16_t i : item.indices) points.push_back(vertices[i].position);
    StripDesc strip;
    strip.variants = {{item}};
    strip.box = BoxOf(points);
    p.strips.push_back(std::move(strip));
  }
  return p;
}

// Runs before anything is built from the surface. The code after it indexes vertices and steps
// through triangles in threes without tests of its own.
bool Check(const MeshSurface& s, std::string* error) {
  if (s.vertices.size() > 65535) {
    *error = "a mesh has " + std::to_string(s.vertices.size()) + " vertices; at most 65,535 fit";
    return false;
  }
  if (s.triangles.size() % 3) {
    *error = "a mesh's index count is not a multiple of three";
    return false;
  }
  for (uint16_t i : s.triangles)
    if (i >= s.vertices.size()) {
      *error = "a triangle names vertex " + std::to_string(i) + " of " + std::to_string(s.vertices.size());
      return false;
    }
  return true;
}

// A bone's place in the list is its weight slot in every vertex of the group. The list grows while
// triangles are handed out, so weights can be laid out only once all triangles are placed.
struct BoneGroup {
  std::vector<uint16_t> bones;
  std::vector<uint32_t> triangles;  // first index of each
};

// The bones a vertex's non-zero weights name.
void BonesOf(const MeshVertex& v, std::vector<uint16_t>& out) {
  // Slots with no positive weight are ignored whatever bone they name, and a bone already listed
  // is not added again.
  for (size_t k = 0; k < 4; k++)
    if (v.weights[k] > 0 && std::find(out.begin(), out.end(), v.bones[k]) == out.end()) out.push_back(v.bones[k]);
}

bool AddSkinned(ModelDesc& model, MeshDesc& mesh, const MeshSurface& s, std::string* error) {
  std::vector<BoneGroup> groups;
  // First pass: only assigns triangles to groups. Too many bones on one triangle is refused here,
  // before this surface adds any buffer to the model.
  for (uint32_t t = 0; t < s.triangles.size(); t += 3) {
    std::vector<uint16_t> need;
    bool unweighted = false;
    for (uint32_t k = 0; k < 3; k++) {
      const size_t before = need.size();
      BonesOf(s.vertices[s.triangles[t + k]], need);
      const MeshVertex& v = s.vertices[s.triangles[t + k]];
      // A vertex that adds no bone may merely share those of the triangle's earlier vertices, so
      // its weights are looked at before it counts as unweighted.
      unweighted |=
          before == need.size() && std::none_of(v.weights.begin(), v.weights.end(), [](float w) { return w > 0; });
    }
    // Unweighted vertices follow bone 0.
    if (unweighted && std::find(need.begin(), need.end(), 0) == need.end()) need.push_back(0);
    // Three vertices with four bones each can need 12. Tested after bone 0 was added, so that one
    // counts too.
    if (need.size() > kMaxGroupBones) {
      *error = "a triangle is moved by " + std::to_string(need.size()) + " bones; at most 8 fit";
      return false;
    }
    BoneGroup* fit = nullptr;
    for (BoneGroup& g : groups) {
      size_t extra = 0;
      // Counts the bones the group lacks. A group of 6 takes a triangle that needs 3 and shares 1
      // (6 + 2 = 8), but not one that needs 4 and shares 1.
      for (uint16_t b : need) extra += std::find(g.bones.begin(), g.bones.end(), b) == g.bones.end();
      if (g.bones.size() + extra <= kMaxGroupBones) {
        fit = &g;
        break;
      }
    }
    // A new group always has room, as the triangle was held to 8 bones above. The pointer is used
    // only within this round, since adding a group may move the others.
    if (!fit) fit = &groups.emplace_back();
    for (uint16_t b : need)
      if (std::find(fit->bones.begin(), fit->bones.end(), b) == fit->bones.end()) fit->bones.push_back(b);
    fit->triangles.push_back(t);
  }
  // Second pass: bone lists are final now, so slots and weight counts no longer change.
  for (const BoneGroup& g : groups) {
    // Surface vertex number to the number in this group. A vertex shared by triangles of one group
    // is stored once; one used by two groups is copied into both, with weights for each group's
    // slots.
    std::map<uint16_t, uint16_t> local;
    std::vector<MeshVertex> vertices;
    std::vector<std::vector<float>> weights;
    std::vector<uint16_t> triangles;
    for (uint32_t t : g.triangles)
      for (uint32_t k = 0; k < 3; k++) {
        const uint16_t from = s.triangles[t + k];
        // emplace leaves an existing entry alone, so a vertex seen before keeps its number. The
        // number fits 16 bits because Check limits the surface's vertices.
        auto [it, fresh] = local.emplace(from, uint16_t(vertices.size()));
        if (fresh) {
          const MeshVertex& v = s.vertices[from];
          std::vector<float> w(g.bones.size(), 0.0f);
          float sum = 0;
          for (size_t j = 0; j < 4; j++) {
            if (v.weights[j] <= 0) continue;
            const size_t slot = size_t(std::find(g.bones.begin(), g.bones.end(), v.bones[j]) - g.bones.begin());
            // Added rather than set, since two of a vertex's slots may name the same bone.
            w[slot] += v.weights[j];
            sum += v.weights[j];
          }
          // Bone 0 is sure to be in the group: the first pass added it to the needs of each
          // triangle with an unweighted vertex.
          if (sum <= 0) w[size_t(std::find(g.bones.begin(), g.bones.end(), 0) - g.bones.begin())] = 1;
          vertices.push_back(v);
          weights.push_back(std::move(w));
        }
        triangles.push_back(it->second);
      }
    BoneGroupDesc group;
    group.bones = g.bones;
    // One weight per bone of the group, even for vertices moved by fewer, because all vertices of
    // a buffer share one type.
    group.primitives = {Primitive(model, s, vertices, weights, uint32_t(g.bones.size()), triangles)};
    mesh.boneGroups.push_back(std::move(group));
  }
  return true;
}

}  // namespace

uint32_t VertexSize(uint32_t t) {
  static const uint32_t kSize[4] = {0, 1, 2, 4};
  const uint32_t weightCount = ((t >> 14) & 7) + 1;
  // Element size and element count of each part, in the order they lie in memory. An absent part
  // has a zero in its row.
  const uint32_t parts[5][2] = {
      {kSize[(t >> 9) & 3], (t >> 9 & 3) ? weightCount : 0},
      {kSize[t & 3], 2},
      {((t >> 2) & 7) >= 4 ? (((t >> 2) & 7) == 7 ? 4u : 2u) : 0u, 1},
      {kSize[(t >> 5) & 3], 3},
      {kSize[(t >> 7) & 3], 3},
  };
  uint32_t at = 0, largest = 1;
  for (const auto& p : parts) {
    if (!p[0] || !p[1]) continue;
    // Rounds up to the part's own alignment, then steps over it. Two one-byte texture coordinates
    // end at 2, a float position then starts at 4, and the vertex takes 16 bytes.
    at = (at + p[0] - 1) / p[0] * p[0] + p[0] * p[1];
    largest = std::max(largest, p[0]);
  }
  // The tail is padded so that the next vertex in an array starts aligned as well.
  return (at + largest - 1) / largest * largest;
}

Matrix BoxOf(const std::vector<P3>& points) {
  P3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
  for (const P3& p : points)
    for (size_t a = 0; a < 3; a++) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  // Without points the limits are still infinite and would spoil the matrix.
  if (points.empty()) lo = hi = {0, 0, 0};
  float largest = 0;
  for (size_t a = 0; a < 3; a++) largest = std::max(largest, (hi[a] - lo[a]) / 2);
  // Flat geometry still gets a box with volume, so the box tests see it.
  const float least = std::max(largest * 0.01f, 1e-3f);
  // The matrix takes the cube from -1 to 1 onto the box: half sizes on the diagonal, centre in the
  // translation. A flat 10 by 10 square gets a half thickness of 0.05, one hundredth of its
  // largest half size.
  Matrix m = Identity();
  for (size_t a = 0; a < 3; a++) {
    m[a * 5] = std::max((hi[a] - lo[a]) / 2, least);
    m[12 + a] = (lo[a] + hi[a]) / 2;
  }
  return m;
}

P3 Apply(const Matrix& m, const P3& p) {
  P3 r;
  // Elements 12 to 14 hold the translation. The fourth row is not used, so this suits affine
  // matrices and not projections.
  for (size_t i = 0; i < 3; i++) r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
  return r;
}

Matrix Inverse(const Matrix& m) {
  // Cofactors of the 4x4 matrix (column layout does not matter for the method).
  Matrix inv;
  // Each entry is a signed 3x3 cofactor, already in its transposed place, so dividing by the
  // determinant is all that remains.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // Expands along one line of the matrix, reusing the cofactors just computed.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // A matrix that can't be inverted gives the identity; the caller gets no other sign of it.
  if (det == 0 || !std::isfinite(det)) return Identity();
  for (float& v : inv) v /= det;
  return inv;
}

// The mesh joins the model only at the end, but vertex buffers are appended surface by surface. A
// failure at a later surface leaves the buffers of earlier ones in the model.
bool AddMesh(ModelDesc& model, const MeshSource& source, std::string* error) {
  MeshDesc mesh;
  mesh.name = source.name;
  std::vector<P3> rigid;
  for (const MeshSurface& s : source.surfaces) {
    if (!Check(s, error)) return false;
    if (source.skinned) {
      // Bone numbers are checked only where a weight is positive, matching BonesOf, which ignores
      // the other slots.
      for (const MeshVertex& v : s.vertices)
        for (size_t k = 0; k < 4; k++)
          if (v.weights[k] > 0 && v.bones[k] >= source.inverseBind.size()) {
            *error = "a vertex names bone " + std::to_string(v.bones[k]) + " of " +
                     std::to_string(source.inverseBind.size());
            return false;
          }
      // Unweighted vertices are tied to bone 0, so at least one bone must exist even when no
      // weight names any.
      if (source.inverseBind.empty()) {
        *error = "a skinned mesh has no bones";
        return false;
      }
      if (!AddSkinned(model, mesh, s, error)) return false;
      continue;
    }
    // All rigid surfaces share one group, made when the first of them arrives.
    if (mesh.rigidGroups.empty()) mesh.rigidGroups.emplace_back();
    mesh.rigidGroups[0].push_back(Primitive(model, s, s.vertices, {}, 0, s.triangles));
    for (const MeshVertex& v : s.vertices) rigid.push_back(v.position);
  }
  // For a skinned mesh no points were gathered, so this is BoxOf's small default box.
  mesh.rigidBox = BoxOf(rigid);
  if (source.skinned) {
    mesh.inverseBind = source.inverseBind;
    for (size_t b = 0; b < source.inverseBind.size(); b++) {
      // The box lies in the bone's own space, hence the inverse bind matrix. A vertex counts in
      // full for each bone with a positive weight on it, and a bone that has none still gets a
      // box, so the list stays in step with the bone numbers.
      std::vector<P3> points;
      for (const MeshSurface& s : source.surfaces)
        for (const MeshVertex& v : s.vertices)
          for (size_t k = 0; k < 4; k++)
            if (v.weights[k] > 0 && v.bones[k] == b) points.push_back(Apply(source.inverseBind[b], v.position));
      mesh.boneBoxes.push_back(BoxOf(points));
    }
  }
  model.meshes.push_back(std::move(mesh));
  return true;
}

std::vector<Matrix> RestWorld(const ModelDesc& model) {
  std::vector<Matrix> world;
  for (size_t i = 0; i < model.nodes.size(); i++) {
    const NodeDesc& n = model.nodes[i];
    // A parent counts only if it comes earlier, when its world matrix is already known. A node
    // with a later parent is treated as a root.
    world.push_back(n.parent >= 0 && size_t(n.parent) < i ? Mul(world[size_t(n.parent)], n.local) : n.local);
  }
  return world;
}

// To be called once nodes, mesh references and meshes are all in place, as the bounds are not
// updated by later additions. A mesh no node refers to has no part in them.
void FinishBounds(ModelDesc& model) {
  const std::vector<Matrix> world = RestWorld(model);
  std::vector<P3> points;
  auto add = [&](const GroupDesc& g, const Matrix* m) {
    for (const PrimitiveDesc& p : g)
      for (const StripDesc& s : p.strips)
        for (const VariantDesc& v : s.variants)
          for (const DrawItemDesc& d : v) {
            if (d.buffer < 0 || size_t(d.buffer) >= model.vertexBuffers.size()) continue;
            const std::vector<uint8_t>& b = model.vertexBuffers[size_t(d.buffer)];
            const uint32_t size = VertexSize(d.vertexType);
            // Too small to hold three floats, so there is no position to read.
            if (size < 12) continue;
            // Walks the whole buffer, not the item's indices. Strips that share a buffer add the
            // same points again, which changes neither box nor radius.
            for (size_t at = 0; at + size <= b.size(); at += size) {
              P3 q;
              std::memcpy(q.data(), b.data() + at + size - 12, 12);
              points.push_back(m ? Apply(*m, q) : q);
            }
          }
  };
  for (size_t i = 0; i < model.nodes.size(); i++)
    for (const MeshRefDesc& r : model.nodes[i].meshRefs) {
      if (r.mesh < 0 || size_t(r.mesh) >= model.meshes.size()) continue;
      const MeshDesc& m = model.meshes[size_t(r.mesh)];
      for (const GroupDesc& g : m.rigidGroups) add(g, &world[i]);
      // No matrix here: skinned positions are already in model space, so the node's transform must
      // not be applied.
      for (const BoneGroupDesc& g : m.boneGroups) add(g.primitives, nullptr);
    }
  model.box = BoxOf(points);
  for (size_t a = 0; a < 3; a++) model.centre[a] = model.box[12 + a];
  float r = 0;
  for (const P3& p : points) {
    float d = 0;
    for (size_t a = 0; a < 3; a++) d += (p[a] - model.centre[a]) * (p[a] - model.centre[a]);
    // The sphere is centred on the box and reaches the farthest point: points at x = 0 and x = 2
    // give centre 1 and radius 1.
    r = std::max(r, std::sqrt(d));
  }
  // Keeps the radius above zero for a model with no points or just one.
  model.radius = std::max(r, 1e-3f);
}

}  // namespace writers
