// The sword-style loader over arbitrary "<name>_ken.pac" directories: either
// the whole input as a package image, or a folder of entries whose names,
// types and data come from the input (real motions among them, so entries
// are filed), into motion tables of any size at any base.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTValObj.h"
#include "core/CMHeapMng.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"

namespace {

std::vector<uint8_t> Motion(uint32_t tracks, float length) {
  writers::EvalMotionDesc d;
  d.flags = kVtgMotionNoControls;
  d.length = length;
  const char* names[3] = {"hip", "leg", "arm"};
  for (uint32_t i = 0; i < tracks && i < 3; ++i) d.tracks.push_back({names[i], {writers::MotionKey{}}});
  return writers::WriteEvalMotion(d);
}

// The figure and its motion 0, made once.
struct Figure {
  Figure() {
    writers::ModelDesc d;
    d.nodes = {{"hip", -1, writers::Translation(0, 0, 1), {}}, {"leg", 0, writers::Translation(0, 0, 2), {}}};
    const std::vector<uint8_t> bytes = writers::WritePackage(
        {{writers::kPackModel, "body.vtr", writers::WriteModel(d), {}}, {writers::kPackMotion, "x000.vtm", Motion(2, 4), {}}});
    package = testutil::HoldPackage(bytes, &data);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "body.vtr"));
  }
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
};

void Load(const Figure& figure, CMPackage* chain, const char* name, uint32_t count, int32_t base) {
  CTMotionPlayer player;
  player.SetupNumbered(figure.model, figure.package.get(), "x", count);
  actors::CTValObj actor(nullptr, nullptr, nullptr, 0);
  actor.LoadSwordStyleMotions(&player, chain, name, base);
  if (actor.swordSlotCount > actors::kSwordSlotListSize) __builtin_trap();
  // Whatever was filed must be a motion the player can pose.
  for (uint32_t i = 0; i < player.motionCount; ++i)
    if (player.motions[i] && VtgMotion__Check(player.motions[i]) != kVtgOk) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Figure figure;
  if (size < 4 || size > (1u << 18)) return 0;
  Reader in{data, size};
  const uint8_t mode = in.Byte();
  const uint32_t count = uint32_t(in.Byte()) * 2;
  const int32_t base = int32_t(int8_t(in.Byte())) * 2;
  if (mode & 1) {
    // The whole rest as a package image, as a disc pack would come.
    const uint32_t bytes = uint32_t(in.n);
    if (bytes < sizeof(CMPackageEntry)) return 0;
    auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(bytes, 16, 1));
    if (!p) return 0;
    std::memcpy(p, in.p, bytes);
    if (CMPackage::Relocate(reinterpret_cast<CMPackageEntry*>(p), bytes) != kPackageFatal) {
      CMPackage package(p, bytes, nullptr, 0);
      Load(figure, &package, "sin", count, base);
    }
    GetHeapMng()->Free(p);
    return 0;
  }
  // A folder of entries: a 32-byte name each (not always terminated), a type
  // and data that is a fitting motion, another skeleton's or raw bytes.
  std::vector<writers::PackageEntry> entries;
  while (in.n >= 34 && entries.size() < 300) {
    writers::PackageEntry e;
    e.name.assign(reinterpret_cast<const char*>(in.p), 31);
    if (const size_t end = e.name.find('\0'); end != std::string::npos) e.name.resize(end);
    in.p += 32, in.n -= 32;
    const uint8_t kind = in.Byte();
    e.type = kind & 0x80 ? uint16_t(kind & 7) : writers::kPackMotion;
    const uint8_t what = in.Byte();
    if (what % 3 == 0) {
      e.data = Motion(2, float(what));
    } else if (what % 3 == 1) {
      e.data = Motion(3, float(what));
    } else {
      const size_t n = std::min<size_t>(in.n, what / 3);
      e.data.assign(in.p, in.p + n);
      in.p += n, in.n -= n;
    }
    entries.push_back(std::move(e));
  }
  const std::vector<uint8_t> image =
      writers::WritePackage({{writers::kPackFolder, "sin_ken.pac", {}, std::move(entries)}});
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[image.size()]);
  std::memcpy(bytes.get(), image.data(), image.size());
  if (CMPackage::Relocate(reinterpret_cast<CMPackageEntry*>(bytes.get()), uint32_t(image.size())) != kPackageFatal) {
    CMPackage package(bytes.get(), uint32_t(image.size()), nullptr, 0);
    Load(figure, &package, "sin", count, base);
  }
  return 0;
}
