// Blob layout and fixups for the format writers.
#include "tools/writers/ImageBuilder.h"

#include <cstring>

namespace writers {

// The returned index is the handle that Fix and Bytes take. An align of 0 becomes 1, since Build
// divides by it.
int ImageBuilder::Add(std::vector<uint8_t> bytes, uint32_t align)
{
    blobs_.push_back({std::move(bytes), align ? align : 1});
    return int(blobs_.size()) - 1;
}

void ImageBuilder::Fix(int blob, uint32_t at, int target, int base, int32_t delta)
{
    fixups_.push_back({blob, at, target, base, delta});
}

std::vector<uint8_t> ImageBuilder::Build() const
{
    std::vector<uint32_t> pos(blobs_.size());
    uint32_t end = 0;
    for (size_t i = 0; i < blobs_.size(); i++) {
        // Rounds up to the alignment: end 5 with align 4 gives 8.
        end = (end + blobs_[i].align - 1) / blobs_[i].align * blobs_[i].align;
        pos[i] = end;
        end += uint32_t(blobs_[i].bytes.size());
    }
    // The image is padded with zeros to a multiple of 16, so 20 bytes become 32.
    std::vector<uint8_t> out((end + 15) & ~15u, 0);
    for (size_t i = 0; i < blobs_.size(); i++)
        if (!blobs_[i].bytes.empty()) std::memcpy(out.data() + pos[i], blobs_[i].bytes.data(), blobs_[i].bytes.size());
    // Fixups run after the blobs are copied, or the copy would overwrite them.
    for (const Fixup &f : fixups_) {
        uint32_t base = f.base < 0 ? 0 : pos[f.base];
        // A target that lies before its base wraps to the two's complement of the negative
        // distance.
        uint32_t v = pos[f.target] - base + uint32_t(f.delta);
        std::memcpy(out.data() + pos[f.blob] + f.at, &v, 4);
    }
    return out;
}

void Put32(std::vector<uint8_t> &b, uint32_t at, uint32_t v)
{
    // Bytes skipped over by the growth are zero.
    if (b.size() < at + 4) b.resize(at + 4);
    std::memcpy(b.data() + at, &v, 4);
}

void Put16(std::vector<uint8_t> &b, uint32_t at, uint16_t v)
{
    if (b.size() < at + 2) b.resize(at + 2);
    std::memcpy(b.data() + at, &v, 2);
}

void PutF(std::vector<uint8_t> &b, uint32_t at, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(b, at, u);
}

}  // namespace writers
