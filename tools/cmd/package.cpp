// vosktool package: lists a resource package's tree and builds packages from
// a folder (subfolders become folder entries).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Lzs.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"

namespace {

// Reads and writes package trees made of lists of 48-byte entries. For list, Run loads the bytes,
// unpacks them if the name ends in .lzs, and calls List twice on the same data, first as a silent
// check and then to print. For build, Collect turns a folder into a tree of entries, recursing
// into subfolders, and WritePackage lays it out, with compression as a last step. The limits
// Collect sets on names and counts fit what List can read.
const char kHelp[] =
    "usage: vosktool package list FILE\n"
    "       vosktool package build DIR OUT\n"
    "list prints every entry (type, size, name), folders indented; FILE may be an .lzs pack.\n"
    "build makes a package of DIR's files, sorted by name: .vtr models (type 1), .vtm motions (2),\n"
    ".vtc collision files (3), .gim pictures (4), anything else opaque (0), subfolders folders (20).\n"
    "OUT ending in .lzs is compressed.\n";

// Within an entry the type is at +2, the data offset at +4, the size at +8 and the 32-byte name at
// +16, which makes 48. The first two bytes of a list's first entry hold the number of entries.
constexpr uint32_t kEntry = 48;
// Folders nested deeper than this are refused, which bounds the recursion of List.
constexpr int kMaxDepth = 16;

// Copies the bytes because the position need not be aligned. Nothing is checked here: the caller
// must make sure that at + 4 does not pass the end of b.
uint32_t Rd32(const std::vector<uint8_t> &b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

uint16_t Rd16(const std::vector<uint8_t> &b, size_t at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Walks the list at `list`, printing each entry when `print`; false on a list
// or entry that reaches outside the package or a folder that leads back to a
// list already walked. A folder's size need not cover its children's data:
// every entry is bounded by the package.
bool List(const std::vector<uint8_t> &b, size_t list, std::vector<size_t> &seen, int depth, bool print)
{
    size_t end = b.size();
    // Even an empty list takes one whole entry, because the count is stored inside it.
    if (depth > kMaxDepth || list + kEntry > end) {
        std::fprintf(stderr, "vosktool package: list at %zu runs past the package\n", list);
        return false;
    }
    if (std::find(seen.begin(), seen.end(), list) != seen.end()) {
        std::fprintf(stderr, "vosktool package: folder leads back to the list at %zu\n", list);
        return false;
    }
    seen.push_back(list);
    uint32_t count = Rd16(b, list);
    if (list + uint64_t(count) * kEntry > end) {
        std::fprintf(stderr, "vosktool package: %u entries at %zu run past the package\n", count, list);
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        size_t e = list + i * kEntry;
        uint16_t type = Rd16(b, e + 2);
        // Data offsets count from the start of the list, not from the entry: in a list at 96,
        // offset 144 means byte 240.
        uint64_t data = list + uint64_t(Rd32(b, e + 4)), size = Rd32(b, e + 8);
        // One byte more than the field, all zero, so strlen ends even when the 32 bytes hold no
        // zero; a length of 32 then marks that case.
        char name[33] = {};
        std::memcpy(name, b.data() + e + 16, 32);
        // Names are text ended within their 32 bytes: anything else is no package.
        const size_t length = std::strlen(name);
        if (length == 0 || length == 32 ||
            std::any_of(name, name + length, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            std::fprintf(stderr, "vosktool package: entry %u at %zu has no readable name: not a package\n", i, e);
            return false;
        }
        if (print)
            std::printf("%*s%-3u %10llu  %s%s\n", depth * 2, "", type, static_cast<unsigned long long>(size), name,
                        type == 20 || type == 21 ? "/" : "");
        if (data + size > end) {
            std::fprintf(stderr, "vosktool package: entry %s runs past the package\n", name);
            return false;
        }
        // Types 20 and 21 are both folders: their data is another list, whose offsets count from
        // its own start.
        if ((type == 20 || type == 21) && !List(b, size_t(data), seen, depth + 1, print)) return false;
    }
    return true;
}

uint16_t TypeOf(const std::filesystem::path &p)
{
    std::string ext = p.extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // bytes outside ASCII can give.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".vtr") return writers::kPackModel;
    if (ext == ".vtm") return writers::kPackMotion;
    if (ext == ".vtc") return writers::kPackCollision;
    if (ext == ".gim") return writers::kPackGim;
    return 0;
}

bool Collect(const std::filesystem::path &dir, std::vector<writers::PackageEntry> *out, std::string *err)
{
    std::vector<std::filesystem::path> paths;
    for (const auto &e : std::filesystem::directory_iterator(dir)) paths.push_back(e.path());
    // directory_iterator promises no order, so without sorting the same folder could give
    // differently ordered packages.
    std::sort(paths.begin(), paths.end());
    for (const auto &p : paths) {
        std::string name = p.filename().string();
        // 31 bytes and the ending zero fill the 32-byte name field.
        if (name.size() > 31) {
            *err = "name '" + name + "' is longer than 31 bytes";
            return false;
        }
        writers::PackageEntry e;
        e.name = name;
        if (std::filesystem::is_directory(p)) {
            e.type = writers::kPackFolder;
            if (!Collect(p, &e.children, err)) return false;
        } else {
            e.type = TypeOf(p);
            if (!writers::ReadWholeFile(p.string(), &e.data, err)) return false;
        }
        out->push_back(std::move(e));
    }
    // The entry count is stored in 16 bits. Each folder is tested by itself, so the limit is not
    // one for the whole tree.
    if (out->size() > 0xFFFF) {
        *err = "more than 65535 entries in '" + dir.string() + "'";
        return false;
    }
    return true;
}

// Case counts here, unlike in TypeOf: a name ending in .LZS is taken as an uncompressed package.
bool EndsWith(const std::string &s, const char *tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int Run(const std::vector<std::string> &args)
{
    if (vosktool::PrintedHelp(args, kHelp)) return 0;
    std::string err;
    if (args.size() == 2 && args[0] == "list") {
        std::vector<uint8_t> in;
        if (!writers::ReadWholeFile(args[1], &in, &err)) return vosktool::Fail("package", err);
        if (EndsWith(args[1], ".lzs")) {
            uint32_t size = in.size() <= UINT32_MAX ? LzsDecodedSize(in.data(), uint32_t(in.size())) : kLzsError;
            std::vector<uint8_t> out;
            // The claimed size is tested before the resize, so a size that fails the test
            // allocates nothing. After that the decoder must fill exactly that many bytes, or the
            // pack is refused.
            if (size != kLzsError && LzsSizePlausible(size, uint32_t(in.size()))) {
                out.resize(size);
                if (LzsDecode(in.data(), uint32_t(in.size()), out.data(), size) != size) size = kLzsError;
            }
            if (size == kLzsError) {
                std::fprintf(stderr, "vosktool package: '%s' is not a valid .lzs file\n", args[1].c_str());
                return 1;
            }
            in.swap(out);
        }
        // The whole tree is checked before a line is printed.
        std::vector<size_t> seen;
        if (!List(in, 0, seen, 0, false)) return 1;
        // The check has left every list it walked in seen, the root included; without clearing it,
        // the printing pass would stop at once.
        seen.clear();
        List(in, 0, seen, 0, true);
        return 0;
    }
    if (args.size() == 3 && args[0] == "build") {
        std::vector<writers::PackageEntry> entries;
        // Tested first because the directory_iterator in Collect throws on a path that is not a
        // folder.
        if (!std::filesystem::is_directory(args[1])) {
            std::fprintf(stderr, "vosktool package: '%s' is not a folder\n", args[1].c_str());
            return 1;
        }
        if (!Collect(args[1], &entries, &err)) return vosktool::Fail("package", err);
        std::vector<uint8_t> out = writers::WritePackage(entries);
        if (EndsWith(args[2], ".lzs")) out = writers::LzsEncode(out.data(), uint32_t(out.size()));
        if (!writers::WriteWholeFile(args[2], out, &err)) return vosktool::Fail("package", err);
        return 0;
    }
    return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("package", "list or build resource packages", Run);
