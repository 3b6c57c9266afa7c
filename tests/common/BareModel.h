// A model of a root node and the named ones below it, each placed at `at`;
// face: the scrolling eye material the townspeople's faces take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/VtgWriter.h"

namespace testutil {

inline std::vector<uint8_t> BareModel(const std::vector<std::string>& nodes = {}, bool face = false,
                                      const writers::Matrix& at = writers::Identity()) {
  writers::ModelDesc d;
  if (face) {
    writers::LayerDesc eye;
    eye.texture = "sin_01_f00";
    eye.uvTransform = true;
    d.materials.push_back({"Material0003", {eye}});
    d.textureNames = {"sin_01_f00"};
  }
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  for (const std::string& n : nodes) d.nodes.push_back({n, 0, at, {}, false});
  return writers::WriteModel(d);
}

}  // namespace testutil
