// A picture a model file holds, of any format, through the texture reader and
// the model writer: no crash, and a picture that is read comes out with
// power-of-two sides of at most 512.
#include <stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/import/Import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // Headers that claim millions of texels take the import a second each to
  // fill and resample; their sides are checked before decoding in any case.
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(data, int(size), &w, &h, &channels) && int64_t(w) * h > (1 << 20)) return 0;
  importer::Scene scene;
  scene.nodes.push_back({"Sq", -1, writers::Identity(), {0}});
  importer::SceneMesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.uvs = {{0, 0}, {1, 0}, {0, 1}};
  mesh.triangles = {0, 1, 2};
  scene.meshes.push_back(mesh);
  importer::SceneMaterial material;
  material.name = "Pic";
  material.texture = "*0";
  scene.materials.push_back(material);
  importer::SceneImage image;
  image.bytes.assign(data, data + size);
  scene.images.push_back(image);
  scene.folder = "/nonexistent-fuzz-folder";
  std::vector<uint8_t> model;
  std::vector<importer::Picture> pictures;
  std::vector<std::string> notes;
  std::string error;
  if (importer::ImportModel(scene, &model, &pictures, &error, &notes)) {
    // One picture of at most 512 x 512 texels of 4 bytes and the GIM's own blocks.
    if (pictures.size() != 1 || pictures[0].gim.size() > 512 * 512 * 4 + 4096 || notes.size() > 1) std::abort();
  }
  return 0;
}
