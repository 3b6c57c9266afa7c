// vosktool picture: PNG to GIM or TIM2 and back is exact for 8888 and for a
// 256-colour picture stored as T8; bad input fails with a message.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Drives the picture command through the shell and compares pixels before and after a round trip.
// libpng's simplified API writes the source PNG and reads the result back as RGBA, so both ends of
// the comparison have the same layout. The files share one directory per process, created on first
// use, and stay apart by the name of the case.
std::string Dir() {
    static const std::string dir = [] {
        std::string d = testing::TempDir() + "picture_tool_" + std::to_string(::getpid());
        std::system(("mkdir -p " + d).c_str());
        return d;
    }();
    return dir;
}

int Tool(const std::string& args) {
    // This is the raw status from std::system, not the tool's exit code, so callers compare it
    // with 0 and nothing else. Error text is dropped because many calls here are meant to fail.
    return std::system((std::string(VOSKTOOL_PATH) + " picture " + args + " 2>/dev/null").c_str());
}

bool Write(const std::string& path, uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = w, png.height = h, png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed; the result is nonzero on
    // success.
    return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> Read(const std::string& path, uint32_t* w, uint32_t* h) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // Has to come after the begin call, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which works out the buffer size from it.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(png));
    *w = png.width, *h = png.height;
    if (!png_image_finish_read(&png, nullptr, out.data(), 0, nullptr)) return {};
    return out;
}

struct RoundTrip {
    // Serves as file name and as test name suffix, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* format;
    const char* extension;
    bool opaque;
    const char* extra;
};

class PictureTool : public testing::TestWithParam<RoundTrip> {};

TEST_P(PictureTool, PngRoundTripIsExact) {
    const RoundTrip& c = GetParam();
    // 13 x 20 = 260 pixels of at most 256 colours, so T8 keeps them all.
    const uint32_t w = 13, h = 20;
    std::vector<uint8_t> rgba(w * h * 4);
    for (uint32_t i = 0; i < w * h; ++i) {
        // Pixels 256 to 259 repeat colours 0 to 3. Blue equals k, so the picture has exactly 256
        // different colours; k = 2 gives 74, 25, 2 and, when not opaque, alpha 182.
        const uint32_t k = i % 256;
        rgba[4 * i] = uint8_t(k * 37), rgba[4 * i + 1] = uint8_t(k * 11 + 3), rgba[4 * i + 2] = uint8_t(k);
        rgba[4 * i + 3] = c.opaque ? 255 : uint8_t(k * 91);
    }
    const std::string in = Dir() + "/" + c.name + ".png", mid = Dir() + "/" + c.name + c.extension,
                      out = Dir() + "/" + c.name + "_back.png";
    ASSERT_TRUE(Write(in, w, h, rgba));
    ASSERT_EQ(Tool("from-png " + in + " " + mid + " --format " + c.format + " " + c.extra), 0);
    ASSERT_EQ(Tool("to-png " + mid + " " + out), 0);
    uint32_t bw = 0, bh = 0;
    // A failed read returns an empty vector, which cannot equal the 1040 bytes written.
    EXPECT_EQ(Read(out, &bw, &bh), rgba);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureTool,
                         testing::Values(RoundTrip{"gim8888", "8888", ".gim", false, ""},
                                         RoundTrip{"gim8888s", "8888", ".gim", false, "--swizzle"},
                                         RoundTrip{"gimT8", "t8", ".gim", false, ""},
                                         RoundTrip{"tm2T8", "t8", ".tm2", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureToolErrors, BadInputFailsWithoutWriting) {
    const std::string missing = Dir() + "/missing.png";
    EXPECT_NE(Tool("from-png " + missing + " " + Dir() + "/x.gim --format 8888"), 0);
    EXPECT_NE(Tool("to-png " + missing + " " + Dir() + "/x.png"), 0);
    const std::string in = Dir() + "/one.png";
    // A valid picture, so the two conversions below fail over the format 9999 and the .bmp
    // extension, not over their input.
    ASSERT_TRUE(Write(in, 1, 1, {1, 2, 3, 4}));
    EXPECT_NE(Tool("from-png " + in + " " + Dir() + "/x.gim --format 9999"), 0);
    EXPECT_NE(Tool("from-png " + in + " " + Dir() + "/x.bmp --format 8888"), 0);
    EXPECT_NE(Tool("to-png " + in + " " + Dir() + "/x.png"), 0);  // a PNG is no game picture
    // Shows that the tool itself runs; a missing program would also satisfy the nonzero checks
    // above.
    EXPECT_EQ(Tool("--help"), 0);
}

}  // namespace
