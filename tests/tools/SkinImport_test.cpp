// Skinned scenes through the reader: two strips of a bone chain that meet at
// one corner (same place, same normal). Corners of different bones stay two
// vertices, each fully on its own bone; corners of one bone become one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/SkinStripScene.h"
#include "tools/import/Scene.h"

namespace {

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
  return testutil::SkinStripScene(b, "[0, -2, 0]", "[1, 0, 0]");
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
