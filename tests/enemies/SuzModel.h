// The fire bird's test content: its model (the skeleton's named nodes, the
// body material with two layers, the fire material with one), a shadow model and 30 motions that hold the
// rest pose, in one package; and the paletted fire picture.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/PalettedPicture.h"
#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgMotionEval.h"

namespace suz_test {

inline const std::vector<std::string>& SuzNodes() {
  static const std::vector<std::string> nodes = {
      "Bip01",           "Bip01 Head",      "Bip01 R Hand",    "Bip01 L Hand",    "Bip01 R ForeArm",
      "Bip01 L ForeArm", "Bip01 R Foot",    "Bip01 L Foot",    "Bip ponny A1",    "Bip ponny A2",
      "Bip ponny A3",    "Bip ponny A4",    "Bip ponny B1",    "Bip ponny B2",    "Bip ponny B3",
      "Bip ponny B4",    "Bip ponny B5",    "Bip ponny B6",    "Bip ponny C1",    "Bip ponny C2",
      "Bip ponny C3",    "Bip ponny C4",    "Bip ponny C5",    "Bip ponny C6"};
  return nodes;
}

// Each node sits one unit further along x than the one before, under the
// root; the hands are apart so their points differ.
inline writers::ModelDesc SuzModelDesc(bool fireMaterial) {
  writers::ModelDesc d;
  const auto& nodes = SuzNodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(float(i), 0, 0), {}});
  // A body material of two layers ahead of the fire one.
  d.materials.push_back({"Material0001", {writers::LayerDesc{}, writers::LayerDesc{}}});
  if (fireMaterial) {
    writers::MaterialDesc m;
    m.name = "Material0002";
    writers::LayerDesc l;
    l.uvTransform = true;
    m.layers.push_back(l);
    d.materials.push_back(m);
  }
  d.radius = 20.0f;
  return d;
}

// An 8-bit picture whose first 16 palette entries are (16 i, 100, 200, 255).
inline std::vector<uint8_t> FirePicture() {
  std::vector<uint8_t> p(1024, 0);
  for (int i = 0; i < 16; ++i) p[4 * i] = uint8_t(16 * i), p[4 * i + 1] = 100, p[4 * i + 2] = 200, p[4 * i + 3] = 255;
  return testutil::IndexOnePicture(p);
}

using Pack = testutil::WrittenPackage;

inline std::vector<writers::PackageEntry> SuzEntries(bool shadow, bool fireMaterial, float motionLength) {
  std::vector<writers::PackageEntry> e{{writers::kPackModel, "suz_00.vtr", writers::WriteModel(SuzModelDesc(fireMaterial)), {}}};
  if (shadow) e.push_back({writers::kPackModel, "suz_shadow.vtr", writers::WriteModel(SuzModelDesc(false)), {}});
  for (int m = 0; m < 30; ++m) {
    writers::EvalMotionDesc md;
    md.flags = kVtgMotionNoControls;
    md.length = motionLength;
    for (size_t i = 0; i < SuzNodes().size(); ++i) {
      const std::string& n = SuzNodes()[i];
      writers::MotionKey a, b;
      a.t = b.t = {float(i), 0, 0, 1};  // the rest pose, held
      b.time = motionLength;
      md.tracks.push_back({n, {a, b}});
    }
    char name[32];
    std::snprintf(name, sizeof name, "suz%03d.vtm", m);
    e.push_back({writers::kPackMotion, name, writers::WriteEvalMotion(md), {}});
  }
  return e;
}

}  // namespace suz_test
