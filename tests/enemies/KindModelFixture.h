// A kind's model and numbered motions in one package in guest memory: the
// nodes are a chain under the first one, every motion moves no node and
// lasts the given length (a motion of length L runs L x 120 frames at speed
// 1).
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enemies/KindCommon.h"
#include "graphics/CMPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgMotionEval.h"

namespace enemies_test {

struct KindModel {
  KindModel(const char* modelName, const std::vector<std::string>& nodes, const char* prefix, int motions,
            float length = 0.5f) {
    writers::ModelDesc d;
    for (size_t i = 0; i < nodes.size(); ++i)
      d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, 0, float(i)), {}});
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, modelName, writers::WriteModel(d), {}}};
    for (int m = 0; m < motions; ++m) {
      writers::EvalMotionDesc md;
      md.flags = kVtgMotionNoControls;
      md.length = length;
      for (const std::string& n : nodes) {
        writers::MotionKey a, b;
        b.time = length;
        md.tracks.push_back({n, {a, b}});
      }
      char name[32];
      std::snprintf(name, sizeof name, "%s%03d.vtm", prefix, m);
      entries.push_back({writers::kPackMotion, name, writers::WriteEvalMotion(md), {}});
    }
    bytes = writers::WritePackage(entries);
    data.reset(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    package = std::make_unique<CMPackage>(data.get(), uint32_t(bytes.size()), nullptr, 1);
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
