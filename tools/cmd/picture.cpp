// vosktool picture: GIM, TIM2, BMP and TGA pictures to PNG, and PNG to GIM
// or TIM2 in any of the game's texel formats.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <iterator>
#include <string>
#include <vector>

#include "core/CMHeapMng.h"
#include "platform/AtomicFile.h"
#include "tools/Command.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/PictureReader.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgTim2.h"

namespace {

constexpr const char* kUsage =
    "usage: vosktool picture to-png FILE OUT.png [--all]\n"
    "       vosktool picture from-png IN.png OUT.gim|OUT.tm2 --format 8888|565|5551|4444|t4|t8 [--swizzle]\n"
    "to-png writes level 0 of frame 0 of the first picture; --all writes every picture, frame and level\n"
    "as OUT_<picture>_<frame>_<level>.png. from-png quantises t4 and t8 to 16 and 256 colours;\n"
    "--swizzle stores a GIM image in the GE's swizzled order.\n";

// Longest side ReadPng accepts. It bounds the decoded image to 512 x 512 x 4 = 1,048,576 bytes and
// makes the casts of width and height to uint16_t in FromPng lossless.
constexpr uint32_t kMaxSide = 512;

int Fail(const std::string& message) { return vosktool::Fail("picture", message); }

// A command line this program cannot run: exit 2, as the other commands do.
int Usage(const std::string& message) { return vosktool::UsageError("picture", message, kUsage); }

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::string err;
    return writers::ReadWholeFile(path, &out, &err);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data, std::string& error) {
    return hostfs::WriteFileAtomic(path, data, &error);
}

// Encodes in two passes through libpng: the first call has no buffer and reports the size needed,
// the second fills a buffer of that size. The row stride of 0 says that the rows lie without gaps,
// so img.pixels must hold width * height * 4 bytes.
bool WritePng(const std::string& path, const writers::Rgba& img, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = img.width;
    png.height = img.height;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, img.pixels.data(), 0, nullptr)) {
        error = "cannot encode " + path + ": " + png.message;
        return false;
    }
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&png, file.data(), &size, 0, img.pixels.data(), 0, nullptr)) {
        error = "cannot encode " + path + ": " + png.message;
        return false;
    }
    file.resize(size);
    return WriteFile(path, file, error);
}

// Decodes in two steps, so the size test can run on the header alone. Once the header call has
// succeeded, libpng holds decoder state that an early return must release with png_image_free;
// png_image_finish_read releases it by itself, which is why the good path has no such call.
bool ReadPng(const std::string& path, writers::Rgba& img, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = png.message;
        return false;
    }
    // The header is checked before any pixel memory is taken.
    if (png.width < 1 || png.width > kMaxSide || png.height < 1 || png.height > kMaxSide) {
        error = std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels; pictures are 1 to 512 pixels wide and high";
        png_image_free(&png);
        return false;
    }
    // Choosing the format here has libpng convert palette, grey and 16-bit pictures to 8-bit RGBA.
    // It must precede the resize, because PNG_IMAGE_SIZE is computed from the format.
    png.format = PNG_FORMAT_RGBA;
    img.width = png.width, img.height = png.height;
    img.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

struct Counts {
    uint32_t pictures = 1, frames = 1, levels = 1;
};

// Loads the file once, then opens it anew for each picture index and writes the frames and levels
// that PictToRgba can convert. Once data is allocated, a return has to delete it, and a return
// inside the picture loop has to release pict first.
int ToPng(const std::vector<std::string>& args) {
    if (args.size() < 3) return Usage("to-png needs FILE and OUT.png");
    const bool all = args.size() > 3 && args[3] == "--all";
    if (args.size() > 3 && !all) return Usage("unknown option " + args[3]);
    std::vector<uint8_t> file;
    if (!ReadFile(args[1], file)) return Fail("cannot read " + args[1]);
    if (file.size() < 4 || file.size() > 0x7FFFFFFF) return Fail(args[1] + " is not a picture");
    // The picture library reads guest memory and allocates there: a copy of
    // exactly the file, from the game heap.
    GuestNewScope guest;
    auto* data = new (std::nothrow) uint8_t[file.size()];
    if (!data) return Fail(args[1] + ": " + std::to_string(file.size()) + " bytes are more than the game heap holds");
    std::memcpy(data, file.data(), file.size());
    const auto size = static_cast<uint32_t>(file.size());
    Counts n;
    if (all && std::memcmp(data, "MIG.", 4) == 0) n.pictures = Pict__CountGimPictures(data, size);
    if (all && std::memcmp(data, "TIM2", 4) == 0) n.pictures = data[6] | data[7] << 8;
    int written = 0;
    std::string base = args[2];
    // With --all, OUT.png becomes OUT_0_0_0.png and so on, so the extension is cut once here. A
    // name that is just .png stays whole.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    for (uint32_t p = 0; p < n.pictures; ++p) {
        Pict* pict = Pict__Create(nullptr);
        if (!pict || !Pict__Load(pict, data, size, static_cast<int32_t>(p))) {
            Pict__Release(pict);
            if (!all) {
                delete[] data;
                return Fail(args[1] + ": not a picture this game reads (GIM, TIM2, BMP or TGA)");
            }
            continue;
        }
        const PictImage* img = Pict__GetImage(pict);
        const uint32_t frames = all && img ? img->frames : 1, levels = all && img ? img->levels : 1;
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t l = 0; l < levels; ++l) {
                const writers::Rgba rgba = writers::PictToRgba(pict, static_cast<int32_t>(l), static_cast<int32_t>(f));
                // A frame or level without pixels is passed over and not counted, so a file that
                // yields nothing at all still ends in the failure after the loop.
                if (rgba.pixels.empty()) continue;
                const std::string out =
                    all ? base + "_" + std::to_string(p) + "_" + std::to_string(f) + "_" + std::to_string(l) + ".png"
                        : args[2];
                std::string error;
                if (!WritePng(out, rgba, error)) {
                    Pict__Release(pict);
                    delete[] data;
                    return Fail(error);
                }
                ++written;
            }
        Pict__Release(pict);
    }
    delete[] data;
    if (!written) return Fail(args[1] + ": no picture written");
    return 0;
}

// Maps alpha 0..255 to 0..128 for the TIM2 output. Adding 127 rounds to nearest in integers: 255
// gives 32767 / 255 = 128, 128 gives 16511 / 255 = 64 and 1 gives 255 / 255 = 1.
uint8_t AlphaTo128(uint8_t a) { return static_cast<uint8_t>((a * 128 + 127) / 255); }

// Settles the format and the output type before the PNG is opened, then builds the file along one
// of two paths, TIM2 or GIM. Both start from the same RGBA pixels or quantised indices; they
// differ in row padding, alpha range and palette order.
int FromPng(const std::vector<std::string>& args) {
    if (args.size() < 3) return Usage("from-png needs IN.png and OUT.gim or OUT.tm2");
    std::string format;
    bool swizzle = false;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--format" && i + 1 < args.size()) format = args[++i];
        else if (args[i] == "--swizzle") swizzle = true;
        else return Usage("unknown option " + args[i]);
    }
    // The position in this list is the texel format number: it is written into the GIM image as it
    // stands and passed to EncodeDirect, and the tests below take 0..3 as direct colour and 4 and
    // 5 as indexed. Reordering the names would change the files.
    static const char* kFormats[] = {"565", "5551", "4444", "8888", "t4", "t8"};
    int code = -1;
    for (int i = 0; i < 6; ++i)
        if (format == kFormats[i]) code = i;
    if (code < 0) return Usage("--format must be one of 8888, 565, 5551, 4444, t4, t8");
    const std::string& out = args[2];
    const bool tim2 = out.size() > 4 && out.compare(out.size() - 4, 4, ".tm2") == 0;
    const bool gim = out.size() > 4 && out.compare(out.size() - 4, 4, ".gim") == 0;
    if (!tim2 && !gim) return Usage("the output must end in .gim or .tm2");
    writers::Rgba img;
    std::string error;
    if (!ReadPng(args[1], img, error)) return Fail(args[1] + ": " + error);
    const uint32_t w = img.width, h = img.height;
    writers::Quantised q;
    if (code >= 4) q = writers::Quantise(img.pixels, code == 4 ? 16 : 256);

    if (tim2) {
        if (swizzle) return Usage("--swizzle is for GIM pictures; TIM2 pictures are read row by row");
        if (code == 0 || code == 2) return Usage("TIM2 pictures have no 565 or 4444 texels");
        writers::Tim2PictureDesc t;
        t.width = static_cast<uint16_t>(w), t.height = static_cast<uint16_t>(h);
        std::vector<uint8_t> px;
        if (code == 3) {
            t.imageType = 3;
            px = img.pixels;
            for (size_t i = 3; i < px.size(); i += 4) px[i] = AlphaTo128(px[i]);
        } else if (code == 1) {
            t.imageType = 1;
            const auto rows = writers::EncodeDirect(img.pixels, w, h, 1);
            // The source rows are stepped over at a stride rounded up to 16 bytes, and just the 2
            // * w used bytes are kept. A width of 5 has 10 used bytes in a stride of (10 + 15) &
            // ~15 = 16.
            const uint32_t row = (2 * w + 15) & ~15u;
            for (uint32_t y = 0; y < h; ++y) px.insert(px.end(), &rows[y * row], &rows[y * row] + 2 * w);
        } else {
            t.imageType = code == 4 ? 4 : 5;
            const uint32_t colours = code == 4 ? 16 : 256;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    // Two 4-bit indices share a byte, the even column in the low half: indices 3
                    // and 10 make 0xA3. Column 0 starts a new byte, so an odd width leaves the
                    // high half of the row's last byte at 0.
                    const uint8_t v = q.indices[size_t{y} * w + x];
                    if (code == 5) px.push_back(v);
                    else if (x & 1) px.back() |= static_cast<uint8_t>(v << 4);
                    else px.push_back(v);
                }
            t.clutType = 3, t.clutColors = static_cast<uint16_t>(colours);
            t.clut.assign(colours * 4, 0);
            for (size_t i = 0; i < q.palette.size(); ++i) {
                std::memcpy(&t.clut[4 * i], &q.palette[i], 4);
                t.clut[4 * i + 3] = AlphaTo128(t.clut[4 * i + 3]);
            }
            // 256-colour tables are stored in the rearranged order.
            if (code == 5) writers::SwapClutRuns(t.clut, 4);
        }
        t.levels = {px};
        if (!WriteFile(out, writers::WriteTim2({t}), error)) return Fail(error);
        return 0;
    }

    writers::GimImageDesc image;
    image.format = static_cast<uint16_t>(code);
    image.width = static_cast<uint16_t>(w), image.height = static_cast<uint16_t>(h);
    std::vector<uint8_t> rows = code < 4 ? writers::EncodeDirect(img.pixels, w, h, code)
                                         : writers::PackIndices(q.indices, w, h, code == 4 ? 4 : 8);
    if (swizzle) {
        const uint32_t rowBytes = static_cast<uint32_t>(rows.size() / h);
        // Swizzled data is stored in blocks 8 rows high, so the row count is rounded up, 20 to 24,
        // and filled with zero rows. image.height keeps the real 20.
        const uint32_t padded = (h + 7) & ~7u;
        rows.resize(size_t{rowBytes} * padded);
        rows = writers::SwizzleRows(rows, rowBytes, padded);
        image.order = 1;
    }
    image.blocks = {rows};
    writers::GimPictureDesc picture{{image}, {}, {}};
    // The palette goes in as an image of its own with four bytes an entry. Its alpha keeps the
    // PNG's 0..255 range and its order is not rearranged, unlike in the TIM2 branch.
    if (code >= 4) {
        writers::GimImageDesc pal;
        pal.format = 3;
        pal.width = static_cast<uint16_t>(code == 4 ? 16 : 256);
        std::vector<uint8_t> entries(pal.width * 4u, 0);
        std::memcpy(entries.data(), q.palette.data(), q.palette.size() * 4);
        pal.blocks = {entries};
        picture.palettes.push_back(pal);
    }
    if (!WriteFile(out, writers::WriteGim({picture}), error)) return Fail(error);
    return 0;
}

int Run(const std::vector<std::string>& args) {
    return vosktool::RunSubcommand(args, kUsage, Usage, {{"to-png", ToPng}, {"from-png", FromPng}});
}

}  // namespace

VOSKTOOL_COMMAND("picture", "convert GIM, TIM2, BMP and TGA pictures to PNG and PNG to GIM or TIM2", Run);
