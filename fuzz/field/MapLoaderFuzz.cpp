// The main map loader over a map pack built from arbitrary node, material and
// collision group names, as map packs on a disc carry them. The first byte
// picks the map (past the last map too), the rest is names split at '\n'.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgCollisionWriter.h"
#include "tools/writers/VtgWriter.h"

namespace {

// Starts with one name, so even empty input yields an empty one. A newline opens the next, up to
// 49 names; characters past 40 are dropped until the next newline. "a\n\nb" gives three names, the
// middle one empty.
std::vector<std::string> Names(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < size && names.size() <= 48; ++i) {
    if (data[i] == '\n') {
      names.emplace_back();
    } else if (names.back().size() < 40) {
      names.back().push_back(char(data[i]));
    }
  }
  return names;
}

// One node per name under the root, duplicates kept, each set one unit further along x and -z.
std::vector<uint8_t> Model(const std::vector<std::string>& names) {
  writers::ModelDesc d;
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  for (size_t i = 0; i < names.size(); ++i)
    d.nodes.push_back({names[i], 0, writers::Translation(float(i), 0, float(-int(i))), {}, false});
  std::vector<std::string> materials(names.begin(), names.begin() + std::min<size_t>(names.size(), 6));
  // unique drops only neighbouring repeats, so the sort must come first: b, a, b becomes a, b.
  std::sort(materials.begin(), materials.end());
  materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
  for (const std::string& m : materials) d.materials.push_back({m, {}});
  return writers::WriteModel(d);
}

std::vector<uint8_t> Collision(const std::vector<std::string>& names) {
  writers::CollisionFileDesc d;
  for (size_t i = 0; i < names.size(); ++i) {
    writers::CollisionMeshDesc mesh;
    // Each name gets its own triangle, 10 units along x from the last: the third spans x 20 to 30
    // and z 0 to 10.
    const float x = float(i) * 10.0f;
    mesh.vertices = {{x, 0, 0}, {x + 10, 0, 0}, {x, 0, 10}};
    mesh.triangles = {{0, 1, 2, 0}};
    d.groups.push_back({names[i], 1, {mesh}});
    // Groups and names grow together, so index i means the same name in both.
    d.names.push_back(names[i]);
  }
  return writers::WriteCollisionMesh(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<std::string> names = Names(data + 1, size - 1);
  const std::vector<uint8_t> model = Model(names);
  std::vector<writers::PackageEntry> entries;
  for (const char* part : {"main_map.vtr", "main_map1.vtr", "main_map2.vtr", "main_map3.vtr"})
    entries.push_back({writers::kPackModel, part, model, {}});
  entries.push_back({writers::kPackCollision, "main_map.vtc", Collision(names), {}});
  const std::vector<uint8_t> bytes = writers::WritePackage(entries);

  // The state an earlier input left is cleared before the field is made, so a result depends on
  // this input alone.
  g_powerState.Reset();
  GetFieldGlobals() = FieldGlobals{};
  GuestNewScope guest;
  auto* copy = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(bytes.size()), 64, 1));
  if (!copy) return 0;
  std::copy(bytes.begin(), bytes.end(), copy);
  // The field deletes the package when it goes; the bytes stay ours.
  auto* pack = new CMPackage(copy, uint32_t(bytes.size()), nullptr, 1);
  CreateSaveBlock();
  {
    CMMapDataImp holder;
    // One byte gives both numbers: 200 makes map 20 and entry 2. Entries run from 0 to 2.
    holder.GetFieldPosition()->mapNo = data[0] % 90;
    holder.GetFieldPosition()->entryNo = data[0] / 90;
    holder.SetPhase(0xFFFF);
    // The holder must have the package before the field is created from it.
    holder.SetTaskPackage(1, pack);
    COFieldProcImp* field = field::CreateField(0, &holder);
    // A field that was not made skips the steps, and deleting null does nothing.
    for (int i = 0; i < 4 && field; ++i) field->Exec();
    delete field;
  }
  FreeSaveBlock();
  // The package reads from this copy, so the bytes outlive the field that deletes it.
  GetHeapMng()->Free(copy);
  return 0;
}
