// The bytes of a skinned glTF scene's buffer (positions, normals, joints,
// weights and bind matrices of two bones and six vertices) through the
// importer library, the bone tags its vertex join keeps and our reader and
// model writer: no crash, and every weighted vertex names a bone it holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/SkinStripScene.h"
#include "tools/import/Import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t bytes = testutil::kSkinStripBufferBytes;
  std::vector<uint8_t> buffer(data, data + (size < bytes ? size : bytes));
  buffer.resize(bytes, 0);
  const std::string text = testutil::SkinStripScene(buffer, "[-1e30, -1e30, -1e30]", "[1e30, 1e30, 1e30]");
  importer::Scene scene;
  std::string error;
  if (!importer::ReadSceneFromMemory(text.data(), text.size(), "gltf", &scene, &error)) return 0;
  for (const importer::SceneMesh& m : scene.meshes)
    for (size_t v = 0; v < m.vertexWeights.size(); v++)
      for (size_t k = 0; k < 4; k++)
        if (m.vertexWeights[v][k] > 0 && m.vertexBones[v][k] >= m.bones.size()) std::abort();
  scene.folder = "/nonexistent-fuzz-folder";
  std::vector<uint8_t> model;
  std::vector<importer::Picture> pictures;
  importer::ImportModel(scene, &model, &pictures, &error);
  return 0;
}
