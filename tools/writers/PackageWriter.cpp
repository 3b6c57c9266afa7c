// Resource package layout.
#include "tools/writers/PackageWriter.h"

#include <cstring>

#include "tools/writers/ImageBuilder.h"

namespace writers {

// A folder's children are laid out first as a finished list of their own, so their offsets stay
// right wherever the outer list puts the block.
std::vector<uint8_t> WritePackage(const std::vector<PackageEntry> &entries)
{
    // An empty list still has one entry, whose count says 0.
    size_t n = entries.empty() ? 1 : entries.size();
    std::vector<uint8_t> out(n * 48, 0);
    for (size_t i = 0; i < entries.size(); i++) {
        const PackageEntry &e = entries[i];
        bool folder = e.type == kPackFolder || e.type == kPackFolderAlt;
        std::vector<uint8_t> data = folder ? WritePackage(e.children) : e.data;
        // Padding comes before the offset is taken from the size, so the data starts on the
        // boundary.
        out.resize((out.size() + 15) & ~size_t(15));
        uint32_t at = uint32_t(i * 48);
        Put16(out, at, uint16_t(entries.size()));
        Put16(out, at + 2, e.type);
        Put32(out, at + 4, uint32_t(out.size()));
        Put32(out, at + 8, uint32_t(data.size()));
        // The zeroed table supplies the terminating zero after at most 31 bytes.
        std::memcpy(out.data() + at + 16, e.name.data(), e.name.size() < 31 ? e.name.size() : 31);
        out.insert(out.end(), data.begin(), data.end());
    }
    out.resize((out.size() + 15) & ~size_t(15));
    return out;
}

}  // namespace writers
