// OBJ text through the importer library, our checks of its scene and the
// conversion into model and collision files: no crash, output bounded by what
// the scene holds, and every model written relocates.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "tools/import/Import.h"
#include "vtg/VtgModel.h"

namespace {

// Bytes a file may take per thing the scene holds (generous: vertices are at
// most 17 floats, nodes and materials a few chunks each).
size_t Bound(const importer::Scene& s) {
  size_t vertices = 0, indices = 0;
  for (const importer::SceneMesh& m : s.meshes) vertices += m.positions.size(), indices += m.triangles.size();
  return 8192 + 96 * vertices + 48 * indices + 2048 * (s.nodes.size() + s.materials.size() + s.meshes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  importer::Scene scene;
  std::string error;
  if (!importer::ReadSceneFromMemory(data, size, "obj", &scene, &error)) return 0;
  scene.folder = "/nonexistent-fuzz-folder";
  importer::Orient(scene, true, 1.0f);
  const size_t bound = Bound(scene);
  std::vector<uint8_t> model;
  std::vector<importer::Picture> pictures;
  if (importer::ImportModel(scene, &model, &pictures, &error)) {
    if (model.size() > bound) std::abort();
    auto* copy = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(model.size()), 16, 1));
    if (copy) {
      std::memcpy(copy, model.data(), model.size());
      if (VtgModelFile__SetRelocation(reinterpret_cast<VtgModelFile*>(copy), uint32_t(model.size()), 1) != 0)
        std::abort();
      GetHeapMng()->Free(copy);
    }
  }
  std::vector<uint8_t> collision;
  if (importer::ImportCollision(scene, &collision, &error) && collision.size() > bound) std::abort();
  return 0;
}
