// Turns triangle meshes into the model file's drawable tree: GE vertex data,
// indexed triangle lists in strips with their boxes, skinned meshes split into
// bone groups the GE can hold, and the model's box and bounding sphere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/VtgWriter.h"

namespace writers {

// The GE holds 8 bone matrices: a bone group never names more.
inline constexpr uint32_t kMaxGroupBones = 8;
// Triangles per strip: each strip gets its own box for culling.
inline constexpr uint32_t kStripTriangles = 512;

struct MeshVertex {
  std::array<float, 3> position = {0, 0, 0};
  std::array<float, 3> normal = {0, 0, 0};
  std::array<float, 2> uv = {0, 0};
  std::array<float, 4> colour = {1, 1, 1, 1};
  std::array<uint16_t, 4> bones = {0, 0, 0, 0};  // the mesh's bone numbers
  std::array<float, 4> weights = {0, 0, 0, 0};   // 0 = slot unused
};

struct MeshSurface {
  int16_t material = 0;
  bool normals = false, uvs = false, colours = false;  // which attributes the vertices carry
  std::vector<MeshVertex> vertices;                    // at most 65,535
  std::vector<uint16_t> triangles;                     // three vertex indices each
};

struct MeshSource {
  std::string name;
  std::vector<MeshSurface> surfaces;
  // Skinned meshes: positions in model space at the bind pose, and one
  // inverse bind matrix per bone. Rigid meshes: positions in the node's space.
  bool skinned = false;
  std::vector<Matrix> inverseBind;
};

// The mesh's parts; its vertex buffers are appended to model.vertexBuffers.
// False, with a reason, when a triangle needs more than 8 bones, an index is
// out of range or a surface holds more than 65,535 vertices.
bool AddMesh(ModelDesc& model, const MeshSource& source, std::string* error);

// Vertex size in bytes of a GE vertex type (weights, texture coordinates,
// colour, normal, position; each aligned to its own size, the whole to the largest).
uint32_t VertexSize(uint32_t vertexType);

// The model's box and bounding sphere from its vertices as the rest pose
// places them (rigid meshes under their node's rest world matrix).
void FinishBounds(ModelDesc& model);

// Rest world matrices of the nodes (parents first).
std::vector<Matrix> RestWorld(const ModelDesc& model);

// The box matrix of a set of points (a small box when there are none).
Matrix BoxOf(const std::vector<std::array<float, 3>>& points);

Matrix Inverse(const Matrix& m);
std::array<float, 3> Apply(const Matrix& m, const std::array<float, 3>& p);

}  // namespace writers
