// The skinned glTF scene of the skin importer's test and fuzz target: a
// strip of six vertices under "Upper" and "Lower" (one unit below it), all
// of its data in one 392-byte buffer: positions at 0, normals at 72, joints
// at 144, weights at 168 and the two bind matrices at 264.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/Base64.h"

namespace testutil {

constexpr size_t kSkinStripBufferBytes = 392;

// `low` and `high` bound the positions, as JSON arrays ("[0, -2, 0]").
inline std::string SkinStripScene(const std::vector<uint8_t>& buffer, const std::string& low, const std::string& high) {
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 2]}],
 "nodes": [{"name": "Upper", "children": [1]}, {"name": "Lower", "translation": [0, -1, 0]},
           {"name": "Strip", "mesh": 0, "skin": 0}],
 "skins": [{"joints": [0, 1], "inverseBindMatrices": 4}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "JOINTS_0": 2, "WEIGHTS_0": 3}}]}],
 "buffers": [{"byteLength": 392, "uri": "data:application/octet-stream;base64,)" +
         Base64(buffer) + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 72}, {"buffer": 0, "byteOffset": 72, "byteLength": 72},
                 {"buffer": 0, "byteOffset": 144, "byteLength": 24}, {"buffer": 0, "byteOffset": 168, "byteLength": 96},
                 {"buffer": 0, "byteOffset": 264, "byteLength": 128}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 6, "type": "VEC3",
                "min": )" +
         low + R"(, "max": )" + high + R"(},
               {"bufferView": 1, "componentType": 5126, "count": 6, "type": "VEC3"},
               {"bufferView": 2, "componentType": 5121, "count": 6, "type": "VEC4"},
               {"bufferView": 3, "componentType": 5126, "count": 6, "type": "VEC4"},
               {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}]})";
}

}  // namespace testutil
