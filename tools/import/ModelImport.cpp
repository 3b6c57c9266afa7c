// Models from scenes: nodes by name, parents first; each mesh of a node as a
// rigid part in the node's space, or, with bones, as a skinned part in model
// space; materials by name with their colour and texture, lit and culled the
// way the field draws its scenery.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/import/Import.h"
#include "tools/import/Texture.h"
#include "tools/writers/ModelBuilder.h"

namespace importer {
namespace {

constexpr uint32_t kMaxNodes = 255;  // the motion player counts nodes in a byte
constexpr uint8_t kCullBack = 2;     // keep faces that wind counter-clockwise on screen
constexpr uint8_t kDepthGreaterEqual = 8;
P3 Rotate(const writers::Matrix& m, const P3& n) {
  P3 r;
  for (size_t i = 0; i < 3; i++) r[i] = m[i] * n[0] + m[4 + i] * n[1] + m[8 + i] * n[2];
  const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  if (len > 0)
    for (float& v : r) v /= len;
  return r;
}

}  // namespace

bool ImportModel(const Scene& scene, std::vector<uint8_t>* bytes, std::vector<Picture>* pictures, std::string* error,
                 std::vector<std::string>* notes, bool scrollLayers) {
  if (scene.nodes.size() > kMaxNodes) {
    *error = "the scene has " + std::to_string(scene.nodes.size()) + " nodes; a model holds at most 255";
    return false;
  }
  writers::ModelDesc model;
  // Materials are looked up by binary search: sorted by name.
  std::vector<uint32_t> order(scene.materials.size());
  for (uint32_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return scene.materials[a].name < scene.materials[b].name; });
  std::vector<int16_t> slot(scene.materials.size());
  std::map<std::string, bool> textured;
  std::map<std::string, std::string> pictureOf;  // texture to picture name, "" when its file is not there
  // Only the textures of materials that a placed mesh uses are read.
  std::vector<bool> used(scene.materials.size(), false);
  for (const SceneNode& n : scene.nodes)
    for (uint32_t mi : n.meshes)
      if (!scene.meshes[mi].triangles.empty()) used[scene.meshes[mi].material] = true;
  for (uint32_t k = 0; k < order.size(); k++) {
    const SceneMaterial& m = scene.materials[order[k]];
    slot[order[k]] = int16_t(k);
    writers::LayerDesc layer;
    layer.hasColour = true;
    layer.colour = m.colour;
    layer.lighting = 1;
    layer.cull = m.doubleSided ? 0 : kCullBack;
    layer.depthTest = kDepthGreaterEqual;
    layer.ambient = true;
    if (!m.texture.empty() && used[order[k]]) {
      auto known = pictureOf.find(m.texture);
      if (known == pictureOf.end()) {
        Picture p;
        if (!ReadTexture(scene, m.texture, &p, notes, error)) return false;
        known = pictureOf.emplace(m.texture, p.gim.empty() ? "" : p.name).first;
        if (!p.gim.empty() &&
            std::none_of(pictures->begin(), pictures->end(), [&](const Picture& q) { return q.name == p.name; })) {
          model.textureNames.push_back(p.name);
          pictures->push_back(std::move(p));
        }
      }
      layer.texture = known->second;
    }
    textured[m.name] = !layer.texture.empty();
    layer.uvTransform = scrollLayers && !layer.texture.empty();
    model.materials.push_back({m.name, {layer}});
  }
  const std::vector<writers::Matrix> world = WorldMatrices(scene);
  for (size_t i = 0; i < scene.nodes.size(); i++) {
    const SceneNode& n = scene.nodes[i];
    writers::NodeDesc node;
    node.name = n.name;
    node.parent = int16_t(n.parent);
    node.local = n.local;
    node.attributes = true;
    for (uint32_t mi : n.meshes) {
      const SceneMesh& m = scene.meshes[mi];
      if (m.triangles.empty()) continue;
      writers::MeshSource src;
      char name[16];
      std::snprintf(name, sizeof name, "m%04u", unsigned(model.meshes.size()));
      src.name = name;
      writers::MeshSurface s;
      s.material = slot[m.material];
      s.normals = !m.normals.empty();
      s.uvs = !m.uvs.empty() && textured[scene.materials[m.material].name];
      s.colours = !m.colours.empty();
      src.skinned = !m.bones.empty();
      writers::MeshRefDesc ref{name, int16_t(model.meshes.size()), {}};
      for (size_t v = 0; v < m.positions.size(); v++) {
        writers::MeshVertex mv;
        mv.position = m.positions[v];
        if (s.normals) mv.normal = m.normals[v];
        if (!m.uvs.empty()) mv.uv = m.uvs[v];
        if (s.colours) mv.colour = m.colours[v];
        if (src.skinned) {
          // Skinned vertices live in model space at the bind pose.
          mv.position = writers::Apply(world[i], mv.position);
          if (s.normals) mv.normal = Rotate(world[i], mv.normal);
          mv.bones = m.vertexBones[v];
          mv.weights = m.vertexWeights[v];
        }
        s.vertices.push_back(mv);
      }
      for (uint32_t t : m.triangles) s.triangles.push_back(uint16_t(t));
      if (src.skinned) {
        const writers::Matrix toMesh = writers::Inverse(world[i]);
        for (const SceneBone& b : m.bones) {
          src.inverseBind.push_back(writers::Mul(b.offset, toMesh));
          ref.boneToNode.push_back(uint16_t(b.node));
        }
      }
      src.surfaces.push_back(std::move(s));
      if (!writers::AddMesh(model, src, error)) return false;
      node.meshRefs.push_back(std::move(ref));
    }
    model.nodes.push_back(std::move(node));
  }
  if (model.meshes.empty()) {
    *error = "the file has no triangles";
    return false;
  }
  writers::FinishBounds(model);
  *bytes = writers::WriteModel(model);
  return true;
}

}  // namespace importer
