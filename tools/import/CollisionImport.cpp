// Collision files from scenes: one group per node that places triangles, one
// shape per mesh in world space, the shape's attribute value the index of its
// material's name in the file's name list. Triangles are hit from the side
// their source faces (the file's one-sided triangles are solid from the side
// opposite their normal, so the winding is turned here).
#include <algorithm>

#include "tools/import/Import.h"
#include "tools/writers/ModelBuilder.h"
#include "tools/writers/VtgCollisionWriter.h"

namespace importer {

bool ImportCollision(const Scene& scene, std::vector<uint8_t>* bytes, std::string* error) {
  writers::CollisionFileDesc desc;
  const std::vector<writers::Matrix> world = WorldMatrices(scene);
  for (size_t i = 0; i < scene.nodes.size(); i++) {
    writers::CollisionGroupDesc group;
    group.name = scene.nodes[i].name;
    for (uint32_t mi : scene.nodes[i].meshes) {
      const SceneMesh& m = scene.meshes[mi];
      if (m.triangles.empty()) continue;
      const std::string& material = scene.materials[m.material].name;
      auto it = std::find(desc.names.begin(), desc.names.end(), material);
      if (it == desc.names.end()) it = desc.names.insert(desc.names.end(), material);
      writers::CollisionMeshDesc shape;
      shape.attribute = uint32_t(it - desc.names.begin());
      for (const P3& p : m.positions) shape.vertices.push_back(writers::Apply(world[i], p));
      for (size_t t = 0; t + 2 < m.triangles.size(); t += 3)
        shape.triangles.push_back(
            {uint16_t(m.triangles[t]), uint16_t(m.triangles[t + 2]), uint16_t(m.triangles[t + 1]), 0});
      group.shapes.push_back(std::move(shape));
    }
    if (!group.shapes.empty()) desc.groups.push_back(std::move(group));
  }
  if (desc.groups.empty()) {
    *error = "the file has no triangles";
    return false;
  }
  if (desc.groups.size() > 65535 || desc.names.size() > 65535) {
    *error = "the file has more groups or materials than a collision file counts";
    return false;
  }
  *bytes = writers::WriteCollisionMesh(desc);
  return true;
}

bool LoadScene(const std::string& path, const Options& options, Scene* scene, std::string* error) {
  if (!ReadScene(path, scene, error)) return false;
  const bool triangles =
      std::any_of(scene->meshes.begin(), scene->meshes.end(), [](const SceneMesh& m) { return !m.triangles.empty(); });
  if (!triangles && scene->animations.empty()) {
    *error = "the file has no triangles";
    return false;
  }
  Orient(*scene, options.upY, options.scale);
  return true;
}

}  // namespace importer
