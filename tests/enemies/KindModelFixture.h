// A kind's model and numbered motions in one package in guest memory: the
// nodes hang under the first one, every motion lasts the given length (a
// motion of length L runs L x 120 frames at speed 1) and moves no node
// unless a shape sets a node's end key.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enemies/KindCommon.h"
#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgMotionEval.h"

namespace enemies_test {

// Sets the end key of a node in a motion; both keys start at rest.
using MotionShape = std::function<void(int motion, const std::string& node, writers::MotionKey* end)>;

// The nodes under the first one, node i at i steps from the origin.
inline writers::ModelDesc NodeChain(const std::vector<std::string>& nodes, float dx, float dy, float dz) {
  writers::ModelDesc d;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const float k = float(i);
    d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(dx * k, dy * k, dz * k), {}});
  }
  return d;
}

struct KindModel {
  KindModel(const char* modelName, const std::vector<std::string>& nodes, const char* prefix, int motions,
            float length = 0.5f)
      : KindModel(modelName, NodeChain(nodes, 0, 0, 1), nodes, prefix, motions, length) {}
  // The numbered motions, then the extra ones by name (motion numbers on
  // after the numbered ones for the shape).
  KindModel(const char* modelName, const writers::ModelDesc& d, const std::vector<std::string>& nodes,
            const char* prefix, int motions, float length, const MotionShape& shape = {},
            const std::vector<std::string>& extra = {}) {
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, modelName, writers::WriteModel(d), {}}};
    for (int m = 0; m < motions + int(extra.size()); ++m) {
      writers::EvalMotionDesc md;
      md.flags = kVtgMotionNoControls;
      md.length = length;
      for (const std::string& n : nodes) {
        writers::MotionKey a, b;
        b.time = length;
        if (shape) shape(m, n, &b);
        md.tracks.push_back({n, {a, b}});
      }
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d.vtm", prefix, m);
      entries.push_back({writers::kPackMotion, m < motions ? std::string(name) : extra[size_t(m - motions)],
                         writers::WriteEvalMotion(md), {}});
    }
    bytes = writers::WritePackage(entries);
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), modelName));
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

// The kinds' random numbers from a list, in order; past its end 0 for a
// range and 0 for a float draw.
struct RandomScript {
  static std::vector<uint32_t>& Values() {
    static std::vector<uint32_t> v;
    return v;
  }
  static size_t& Next() {
    static size_t n = 0;
    return n;
  }
  static uint32_t Draw(uint32_t) { return Next() < Values().size() ? Values()[Next()++] : 0; }
  explicit RandomScript(std::vector<uint32_t> values) {
    Values() = std::move(values);
    Next() = 0;
    enemies::SetKindRandomScript(Draw);
  }
  ~RandomScript() { enemies::SetKindRandomScript(nullptr); }
  RandomScript(const RandomScript&) = delete;
  RandomScript& operator=(const RandomScript&) = delete;
};

}  // namespace enemies_test
