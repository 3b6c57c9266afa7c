// A package over a copy of its bytes that the caller keeps for as long as the
// package lives (declared before it, so that it goes after).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "graphics/CMPackage.h"
#include "tools/writers/PackageWriter.h"

namespace testutil {

inline std::unique_ptr<CMPackage> HoldPackage(const std::vector<uint8_t>& bytes, std::unique_ptr<uint8_t[]>* data) {
  data->reset(new uint8_t[bytes.size()]);
  std::memcpy(data->get(), bytes.data(), bytes.size());
  return std::make_unique<CMPackage>(data->get(), uint32_t(bytes.size()), nullptr, 1);
}

// A package written from its entries, held with its bytes.
struct WrittenPackage {
  explicit WrittenPackage(const std::vector<writers::PackageEntry>& entries)
      : package(HoldPackage(writers::WritePackage(entries), &data)) {}
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
};

}  // namespace testutil
