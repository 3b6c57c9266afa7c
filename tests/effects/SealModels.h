// A package of the seal effects' models: each a model of named nodes, node
// i at (i, 0, 0), so a test can read every node's rest matrix.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/GuestPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace sealtest {

using ModelNodes = std::pair<std::string, std::vector<std::string>>;

inline const std::vector<ModelNodes>& SealModels() {
  static const std::vector<ModelNodes> models = {
      {"ban_jin.vtr",
       {"door_genbu_m_3", "door_seiryu_m_3", "door_suzaku_m_3", "door_byakko_m_3", "door_mahoujin_m_0",
        "door_mahoujin_m_1", "door_kirin_3", "door_jyumon_4"}},
      {"ban_jin2.vtr", {"genb_moyou"}},
      {"ru_ri_jin.vtr", {"door_mahoujin", "door_fuda"}},
  };
  return models;
}

struct Models : testutil::GuestPackage {
  explicit Models(const std::vector<ModelNodes>& models) {
    std::vector<writers::PackageEntry> entries;
    for (const ModelNodes& m : models) {
      writers::ModelDesc d;
      for (size_t i = 0; i < m.second.size(); ++i)
        d.nodes.push_back({m.second[i], -1, writers::Translation(float(i), 0, 0), {}, true});
      entries.push_back({writers::kPackModel, m.first, writers::WriteModel(d), {}});
    }
    Hold(writers::WritePackage(entries));
  }
};

}  // namespace sealtest
