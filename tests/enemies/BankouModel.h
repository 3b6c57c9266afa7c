// A bare skeleton of the beast for tests and benchmarks: its body nodes and
// the thirty ribbon bones, each chain link 6 units on from the one before,
// in a package under its model name.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace enemies_test {

struct BankouModel {
  // Holds the bytes behind the package. Members are destroyed in reverse order, so being declared
  // first keeps these bytes until the package is gone.
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;

  BankouModel() {
    writers::ModelDesc m;
    // Returns the new node's index for use as a parent, so a parent has to be added before its
    // children. The root is 0 and Bip01 is 1.
    auto add = [&](const char* name, int16_t parent, float x, float y, float z) {
      m.nodes.push_back({name, parent, writers::Translation(x, y, z), {}, false});
      return int16_t(m.nodes.size() - 1);
    };
    add("ROOTNODE", -1, 0, 0, 0);
    const int16_t body = add("Bip01", 0, 0, -60, 0);
    add("Bip01 Head", body, 0, -20, -50);
    const int16_t la = add("Bip01 L UpperArm", body, 20, 10, -30);
    const int16_t ra = add("Bip01 R UpperArm", body, -20, 10, -30);
    add("Bip01 L Hand", la, 0, 30, 0);
    add("Bip01 R Hand", ra, 0, 30, 0);
    const int16_t lc = add("Bip01 L Calf", body, 20, 20, 30);
    const int16_t rc = add("Bip01 R Calf", body, -20, 20, 30);
    add("Bip01 L Foot", lc, 0, 25, 0);
    add("Bip01 R Foot", rc, 0, 25, 0);
    const int16_t tail = add("Bip01 Tail1", body, 0, 0, 45);
    const struct {
      char letter;
      int16_t parent;
      int count;
    } chains[] = {{'A', ra, 8}, {'B', la, 8}, {'C', tail, 7}, {'D', tail, 7}};
    // One slot for each bone, 8+8+7+7 = 30, with n running on across the chains. A name such as
    // "Bip ponny A8" takes 13 bytes with its terminator.
    static char names[30][24];
    int n = 0;
    for (const auto& c : chains) {
      int16_t parent = c.parent;
      for (int j = 1; j <= c.count; ++j, ++n) {
        std::snprintf(names[n], sizeof names[n], "Bip ponny %c%d", c.letter, j);
        // Each link becomes the parent of the next, so the offsets add up: A1 lies 6 units along z
        // from the right upper arm, and A8 lies 48.
        parent = add(names[n], parent, 0, 0, 6);
      }
    }
    const std::vector<uint8_t> bytes =
        writers::WritePackage({{writers::kPackModel, "ban_00.vtr", writers::WriteModel(m), {}}});
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "ban_00.vtr"));
  }
};

}  // namespace enemies_test
