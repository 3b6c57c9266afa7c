// Resource package writer: lists of 48-byte entries with their data, folders
// as nested lists, offsets counted from the first entry of each list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

enum PackageType : uint16_t {
    kPackModel = 1,
    kPackMotion = 2,
    kPackCollision = 3,
    kPackGim = 4,
    kPackGimAlt = 5,
    kPackFolder = 20,
    kPackFolderAlt = 21,
};

struct PackageEntry {
    uint16_t type = 0;
    std::string name;                       // at most 31 bytes are kept
    std::vector<uint8_t> data;              // ignored for folders
    std::vector<PackageEntry> children;     // folders only
};

// A list and everything below it; each entry's data 16-byte aligned.
std::vector<uint8_t> WritePackage(const std::vector<PackageEntry> &entries);

}  // namespace writers
