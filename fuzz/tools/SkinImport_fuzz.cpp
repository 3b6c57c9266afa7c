// The bytes of a skinned glTF scene's buffer (positions, normals, joints,
// weights and bind matrices of two bones and six vertices) through the
// importer library, the bone tags its vertex join keeps and our reader and
// model writer: no crash, and every weighted vertex names a bone it holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/import/Import.h"

namespace {

// Six vertices and two bones fill it exactly: 72 bytes of positions, 72 of normals, 24 of joints,
// 96 of weights and 128 of matrices make 392. The byteLength and the view offsets in the JSON
// below must change with it.
constexpr size_t kBufferSize = 392;

// Packs three bytes into 24 bits and emits four 6-bit digits. Bytes missing from the last group
// count as zero and their digits become '='; 392 bytes leave two over, so the text is 524
// characters ending in one '='.
std::string Base64(const uint8_t* b, size_t n) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < n ? b[i + 1] << 8 : 0) | (i + 2 < n ? b[i + 2] : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < n ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < n ? kDigits[v & 63] : '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Longer input is cut and shorter input padded with zeros, so the views always cover the whole
  // buffer.
  std::vector<uint8_t> buffer(data, data + (size < kBufferSize ? size : kBufferSize));
  buffer.resize(kBufferSize, 0);
  // Only the buffer's bytes vary; the JSON around them is fixed, so inputs reach the vertex and
  // skin data instead of failing as malformed text.
  const std::string text = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 2]}],
 "nodes": [{"name": "Upper", "children": [1]}, {"name": "Lower", "translation": [0, -1, 0]},
           {"name": "Strip", "mesh": 0, "skin": 0}],
 "skins": [{"joints": [0, 1], "inverseBindMatrices": 4}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3}}]}],
 "buffers": [{"byteLength": 392, "uri": "data:application/octet-stream;base64,)" +
                           Base64(buffer.data(), buffer.size()) + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 72}, {"buffer": 0, "byteOffset": 72, "byteLength": 72},
                 {"buffer": 0, "byteOffset": 144, "byteLength": 24}, {"buffer": 0, "byteOffset": 168, "byteLength": 96},
                 {"buffer": 0, "byteOffset": 264, "byteLength": 128}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 6, "type": "VEC3",
                "min": [-1e30, -1e30, -1e30], "max": [1e30, 1e30, 1e30]},
               {"bufferView": 1, "componentType": 5126, "count": 6, "type": "VEC3"},
               {"bufferView": 2, "componentType": 5121, "count": 6, "type": "VEC4"},
               {"bufferView": 3, "componentType": 5126, "count": 6, "type": "VEC4"},
               {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}]})";
  importer::Scene scene;
  std::string error;
  if (!importer::ReadSceneFromMemory(text.data(), text.size(), "gltf", &scene, &error)) return 0;
  // Bone numbers index the mesh's own bone list. A slot without a positive weight may hold any
  // number, and a NaN weight fails the comparison too.
  for (const importer::SceneMesh& m : scene.meshes)
    for (size_t v = 0; v < m.vertexWeights.size(); v++)
      for (size_t k = 0; k < 4; k++)
        if (m.vertexWeights[v][k] > 0 && m.vertexBones[v][k] >= m.bones.size()) std::abort();
  scene.folder = "/nonexistent-fuzz-folder";
  std::vector<uint8_t> model;
  std::vector<importer::Picture> pictures;
  // The result is ignored because a refused scene is a valid outcome here.
  importer::ImportModel(scene, &model, &pictures, &error);
  return 0;
}
