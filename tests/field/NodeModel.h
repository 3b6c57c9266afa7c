// A model of bare named nodes under one root, copied into guest memory, for
// the gimmicks that slide and turn nodes of a map part.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "field/CTBg.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

struct NodeModel {
  // padding: unnamed filler nodes after the named ones.
  // at: the named nodes' translations, in order (missing: the origin).
  explicit NodeModel(const std::vector<std::string>& names, int padding = 0, std::vector<std::array<float, 3>> at = {})
      : copy(Write(names, padding, at)) {
    model = copy.As<VtgModelFile>();
    VtgModelFile__Relocate(model, copy.size);
  }
  static std::vector<uint8_t> Write(const std::vector<std::string>& names, int padding,
                                    const std::vector<std::array<float, 3>>& at) {
    writers::ModelDesc d;
    d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    for (size_t i = 0; i < names.size(); ++i) {
      const writers::Matrix local =
          i < at.size() ? writers::Translation(at[i][0], at[i][1], at[i][2]) : writers::Identity();
      d.nodes.push_back({names[i], 0, local, {}, false});
    }
    for (int i = 0; i < padding; ++i) d.nodes.push_back({"", 0, writers::Translation(float(i), 0, 0), {}, false});
    return writers::WriteModel(d);
  }
  // A background with its own pose, as the loader makes the parts.
  field::CTBg* MakeBg() const {
    static const char* const kNoMotions[] = {nullptr};
    return field::CTBg::WithMotion(model, nullptr, kNoMotions);
  }
  GuestCopy copy;
  VtgModelFile* model;
};

inline VtgMatrix* LocalOf(field::CTBg* bg, const char* name) {
  const int node = VtgModelFile__FindNodeIndex(bg->model, name);
  return node < 0 ? nullptr : &bg->motion->localMatrices[node];
}
