// The scenery tests' models: a package of models of one node (and, when asked,
// a child "b") and one layer each, the given picture with a texture offset
// the effect may move.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/common/GuestPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace etest2 {

struct ScrollModels : testutil::GuestPackage {
  ScrollModels(const std::vector<std::string>& names, const char* texture, bool child = false) {
    std::vector<writers::PackageEntry> entries;
    for (const std::string& n : names) {
      writers::ModelDesc d;
      writers::LayerDesc layer;
      layer.texture = texture;
      layer.uvTransform = true;
      d.materials.push_back({"m", {layer}});
      d.nodes.push_back({n, -1, writers::Identity(), {}, true});  // each its own data
      if (child) d.nodes.push_back({"b", 0, writers::Identity(), {}, true});
      entries.push_back({writers::kPackModel, n, writers::WriteModel(d), {}});
    }
    Hold(writers::WritePackage(entries));
  }
};

}  // namespace etest2
