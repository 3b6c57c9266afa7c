// A pack of the built sample disc's "mapdata" folder, decoded in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Lzs.h"
#include "graphics/CMPackage.h"

namespace testutil {

struct SamplePack {
  SamplePack(const std::filesystem::path& files, const std::string& name) {
    std::ifstream f(files / "mapdata" / name, std::ios::binary);
    const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(f), {}};
    const uint32_t size = LzsDecodedSize(packed.data(), uint32_t(packed.size()));
    data.reset(new uint8_t[size ? size : 1]);
    decoded = !packed.empty() && LzsDecode(packed.data(), uint32_t(packed.size()), data.get(), size) == size;
    if (decoded) package = std::make_unique<CMPackage>(data.get(), size, nullptr, 1);
  }
  void* Find(const char* entry) const { return package ? CMPackage::FindData(package.get(), entry) : nullptr; }
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  bool decoded = false;
};

#ifdef VOSK_SAMPLE_FILES
// A pack of the sample disc the test was built against.
struct DiscPack : SamplePack {
  explicit DiscPack(const std::string& name) : SamplePack(VOSK_SAMPLE_FILES, name) {}
};
#endif

}  // namespace testutil
