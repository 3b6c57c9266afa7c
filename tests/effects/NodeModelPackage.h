// A package of one model in guest memory: a root with the named nodes under
// it at their translations, as the map models that place scenery are.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/GuestPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace etest2 {

struct NodeModelPackage : testutil::GuestPackage {
  NodeModelPackage(const char* file, const std::vector<std::pair<std::string, VtgVector>>& nodes) {
    writers::ModelDesc d;
    d.nodes.push_back({"root", -1, writers::Identity(), {}, true});
    for (const auto& [name, at] : nodes) d.nodes.push_back({name, 0, writers::Translation(at.x, at.y, at.z), {}, true});
    Hold(writers::WritePackage({{writers::kPackModel, file, writers::WriteModel(d), {}}}));
  }
};

}  // namespace etest2
