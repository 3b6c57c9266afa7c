// Lays out a file image from blobs and fixups: each fixup writes, as a u32,
// the distance from one blob (the base) to another once positions are known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

class ImageBuilder {
public:
    // Blobs are placed in the order they are added, each at its alignment.
    int Add(std::vector<uint8_t> bytes, uint32_t align = 4);
    int AddString(const std::string &s)
    {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return Add(std::move(b), 1);
    }
    std::vector<uint8_t> &Bytes(int blob) { return blobs_[blob].bytes; }
    // At build time: u32 at (blob, at) = pos(target) - pos(base) + delta;
    // base -1 counts from the start of the image.
    void Fix(int blob, uint32_t at, int target, int base, int32_t delta = 0);
    std::vector<uint8_t> Build() const;

private:
    struct Blob {
        std::vector<uint8_t> bytes;
        uint32_t align;
    };
    struct Fixup {
        int blob;
        uint32_t at;
        int target;
        int base;
        int32_t delta;
    };
    std::vector<Blob> blobs_;
    std::vector<Fixup> fixups_;
};

// Little-endian stores into a byte vector (grown as needed).
void Put32(std::vector<uint8_t> &b, uint32_t at, uint32_t v);
void Put16(std::vector<uint8_t> &b, uint32_t at, uint16_t v);
void PutF(std::vector<uint8_t> &b, uint32_t at, float v);

}  // namespace writers
