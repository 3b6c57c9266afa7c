// A resource package laid out by hand, byte for byte, so that a misreading
// shared by the package writer and its readers still shows: a root list with
// a folder and a file, and the folder's child list of two files whose data
// lies after the child list.
#pragma once

#include <cstdint>
#include <vector>

namespace testutil {

// Offset 8 of the root list's first entry: the folder's data size.
inline constexpr uint32_t kHandPackageFolderSizeAt = 8;
// The folder's size when it is the child list alone (2 x 48) and when it
// also covers the children's data (up to offset 200).
inline constexpr uint32_t kHandPackageListOnly = 96;
inline constexpr uint32_t kHandPackageWithData = 104;

inline std::vector<uint8_t> HandPackage(uint32_t folderSize = kHandPackageListOnly)
{
    std::vector<uint8_t> b = {
        // 0: root list, entry 0
        0x02, 0x00,                 // entries in the list: 2
        0x14, 0x00,                 // type 20: folder
        0x60, 0x00, 0x00, 0x00,     // data offset from this list: 96, the child list
        0x60, 0x00, 0x00, 0x00,     // data size (set below)
        0xEE, 0xEE, 0xEE, 0xEE,     // not read
        'd', 'i', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // name "dir"
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 48: root list, entry 1
        0x07, 0x00,                 // count: read only in the first entry
        0x00, 0x00,                 // type 0: opaque data
        0xC8, 0x00, 0x00, 0x00,     // data offset from this list: 200
        0x04, 0x00, 0x00, 0x00,     // data size: 4
        0x00, 0x00, 0x00, 0x00,     // not read
        't', 'o', 'p', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name "top.bin"
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 96: the folder's child list, entry 0
        0x02, 0x00,                 // entries in the list: 2
        0x00, 0x00,                 // type 0
        0x60, 0x00, 0x00, 0x00,     // data offset from the child list: 96 (package offset 192)
        0x03, 0x00, 0x00, 0x00,     // data size: 3
        0x00, 0x00, 0x00, 0x00,     // not read
        'a', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name "a.bin"
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 144: the child list, entry 1
        0x00, 0x00,                 // count: not read
        0x00, 0x00,                 // type 0
        0x64, 0x00, 0x00, 0x00,     // data offset from the child list: 100 (package offset 196)
        0x02, 0x00, 0x00, 0x00,     // data size: 2
        0x00, 0x00, 0x00, 0x00,     // not read
        'b', '.', 'b', 'i', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // name "b.bin"
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // 192: data
        0x01, 0x02, 0x03, 0x00,     // a.bin and a pad byte
        0x04, 0x05, 0x00, 0x00,     // b.bin and two pad bytes
        0x06, 0x07, 0x08, 0x09,     // top.bin
    };
    for (int i = 0; i < 4; i++) b[kHandPackageFolderSizeAt + i] = uint8_t(folderSize >> (8 * i));
    return b;
}

}  // namespace testutil
