// Skinned scenes through the reader: two strips of a bone chain that meet at
// one corner (same place, same normal). Corners of different bones stay two
// vertices, each fully on its own bone; corners of one bone become one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tools/import/Scene.h"

namespace {

std::string Base64(const std::vector<uint8_t>& b) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < b.size(); i += 3) {
    const uint32_t v =
        uint32_t(b[i]) << 16 | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < b.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < b.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

void Floats(std::vector<uint8_t>& out, const std::vector<float>& f) {
  const size_t at = out.size();
  out.resize(at + f.size() * 4);
  std::memcpy(out.data() + at, f.data(), f.size() * 4);
}

// "Upper" holds "Lower" one unit below; the strip's first triangle hangs on
// Upper, the second on lowerJoint, and both share the corner (0, -1, 0).
std::string Chain(uint8_t lowerJoint) {
  std::vector<uint8_t> b;
  Floats(b, {0, 0, 0, 1, 0, 0, 0, -1, 0, 0, -1, 0, 1, -1, 0, 0, -2, 0});  // positions, 0
  for (int v = 0; v < 6; v++) Floats(b, {0, 0, 1});                                       // normals, 72
  for (int v = 0; v < 6; v++) b.insert(b.end(), {uint8_t(v < 3 ? 0 : lowerJoint), 0, 0, 0});  // joints, 144
  for (int v = 0; v < 6; v++) Floats(b, {1, 0, 0, 0});                                     // weights, 168
  Floats(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});                             // binds, 264
  Floats(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1});
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 2]}],
 "nodes": [{"name": "Upper", "children": [1]}, {"name": "Lower", "translation": [0, -1, 0]},
           {"name": "Strip", "mesh": 0, "skin": 0}],
 "skins": [{"joints": [0, 1], "inverseBindMatrices": 4}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3}}]}],
 "buffers": [{"byteLength": 392, "uri": "data:application/octet-stream;base64,)" +
         Base64(b) + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 72}, {"buffer": 0, "byteOffset": 72, "byteLength": 72},
                 {"buffer": 0, "byteOffset": 144, "byteLength": 24}, {"buffer": 0, "byteOffset": 168, "byteLength": 96},
                 {"buffer": 0, "byteOffset": 264, "byteLength": 128}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 6, "type": "VEC3",
                "min": [0, -2, 0], "max": [1, 0, 0]},
               {"bufferView": 1, "componentType": 5126, "count": 6, "type": "VEC3"},
               {"bufferView": 2, "componentType": 5121, "count": 6, "type": "VEC4"},
               {"bufferView": 3, "componentType": 5126, "count": 6, "type": "VEC4"},
               {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}]})";
}

TEST(SkinImport, CornersOfDifferentBonesStayApartAndEachKeepsOneFullWeight) {
  struct Case {
    uint8_t lowerJoint;
    size_t vertices;     // after the reader's join
    size_t cornerBones;  // bones that hold a vertex at the shared corner
  };
  const Case cases[] = {{1, 6, 2}, {0, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.lowerJoint));
    const std::string text = Chain(c.lowerJoint);
    importer::Scene scene;
    std::string error;
    ASSERT_TRUE(importer::ReadSceneFromMemory(text.data(), text.size(), "gltf", &scene, &error)) << error;
    ASSERT_EQ(scene.meshes.size(), 1u);
    const importer::SceneMesh& m = scene.meshes[0];
    EXPECT_EQ(m.positions.size(), c.vertices);
    ASSERT_EQ(m.vertexWeights.size(), m.positions.size());
    std::vector<uint32_t> cornerNodes;
    for (size_t v = 0; v < m.positions.size(); v++) {
      const importer::P4& w = m.vertexWeights[v];
      // A weight sum above one draws the vertex away from the model's origin.
      EXPECT_FLOAT_EQ(w[0] + w[1] + w[2] + w[3], 1.0f) << "vertex " << v;
      if (m.positions[v][0] == 0 && m.positions[v][1] == -1)
        for (size_t k = 0; k < 4; k++)
          if (w[k] > 0) cornerNodes.push_back(m.bones[m.vertexBones[v][k]].node);
    }
    std::sort(cornerNodes.begin(), cornerNodes.end());
    cornerNodes.erase(std::unique(cornerNodes.begin(), cornerNodes.end()), cornerNodes.end());
    EXPECT_EQ(cornerNodes.size(), c.cornerBones);
    EXPECT_TRUE(m.uvs.empty()) << "no coordinate set is left behind";
  }
}

}  // namespace
