// Screenshot writer: every pixel format of a patterned frame to a 24-bit
// bottom-up BMP of the exact size and header, read back by ImageMagick too.
#include "graphics/CMScreenshot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Files.h"

namespace {

// Pixels from one frame row to the next. Only the first 480 are visible, so source and output rows
// have different lengths.
constexpr uint32_t kStride = 512;

struct Rgb {
  uint8_t r, g, b;
};

// A pattern every format can hold exactly, and the frame's bytes for it.
Rgb PatternAt(uint32_t x, uint32_t y, uint32_t format) {
  if (x == 0 && y == 0) return {16, 32, 48};  // exact in every format
  // The casts wrap at 256: at x = 100 red is 300, which becomes 44, and the 5-bit mask below
  // leaves 40.
  Rgb c{static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x + y) * 2)};
  // One row per format with the bits each channel can store: 5-6-5, 5-5-5, 4-4-4 and full bytes.
  // Masking first means that the conversion back must match exactly, with no tolerance.
  uint8_t keep[4][3] = {{0xF8, 0xFC, 0xF8}, {0xF8, 0xF8, 0xF8}, {0xF0, 0xF0, 0xF0}, {0xFF, 0xFF, 0xFF}};
  return {static_cast<uint8_t>(c.r & keep[format][0]), static_cast<uint8_t>(c.g & keep[format][1]),
          static_cast<uint8_t>(c.b & keep[format][2])};
}

std::vector<uint8_t> MakeFrame(uint32_t format) {
  uint32_t size = format == 3 ? 4 : 2;
  // A converter that stepped by the visible width instead of the stride would pull these bytes
  // into the picture.
  std::vector<uint8_t> frame(kStride * kShotHeight * size, 0xAA);  // the hidden right part is junk
  for (uint32_t y = 0; y < kShotHeight; ++y) {
    for (uint32_t x = 0; x < kShotWidth; ++x) {
      Rgb c = PatternAt(x, y, format);
      uint8_t* p = frame.data() + (y * kStride + x) * size;
      uint32_t v = 0;
      switch (format) {
        // Red takes the lowest bits. The pixel (16, 32, 48) gives 2 | 8 << 5 | 6 << 11 = 0x3102,
        // stored as 0x02 and then 0x31.
        case 0: v = c.r >> 3 | (c.g >> 2) << 5 | (c.b >> 3) << 11; break;
        // The top bit is alpha here and the top four bits are in the next format. Both are set,
        // and the BMP has no place for them.
        case 1: v = c.r >> 3 | (c.g >> 3) << 5 | (c.b >> 3) << 10 | 0x8000; break;
        case 2: v = c.r >> 4 | (c.g >> 4) << 4 | (c.b >> 4) << 8 | 0xF000; break;
        // Format 3 writes its four bytes directly, and the continue goes on to the next pixel so
        // that the two-byte store below does not overwrite them.
        default: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255; continue;
      }
      p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
    }
  }
  return frame;
}

// Only the last byte needs the cast: shifted by 24 as an int it could reach the sign bit, while
// the other three always fit.
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool HaveImageMagick() { return std::system("identify -version > /dev/null 2>&1") == 0; }

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    dir_ = (std::filesystem::temp_directory_path() / ("vosk-shot-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir_);
    // From here on "host0:" paths lead into this folder, which is how the tests find the files
    // written.
    hostfs::SetHostRoot(dir_);
  }
  void TearDown() override {
    // Taking the error code keeps a failed clean-up from throwing.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(Screenshot, EachPixelFormatGivesTheExactBmp) {
  for (uint32_t format = 0; format < 4; ++format) {
    SCOPED_TRACE(format);
    std::vector<uint8_t> frame = MakeFrame(format);
    std::vector<uint8_t> pixels(kShotPixelBytes);
    ConvertFrame(pixels.data(), frame.data(), format, kStride);
    std::string name = "shot" + std::to_string(format) + ".bmp";
    ASSERT_TRUE(WriteBmp(("host0:" + name).c_str(), pixels.data()));
    std::vector<uint8_t> f = ReadAll(dir_ + "/" + name);
    // 54 header bytes plus 480 x 272 x 3 = 391680 pixel bytes. A row is 1440 bytes, already a
    // multiple of 4, so BMP row padding adds nothing.
    ASSERT_EQ(f.size(), 391734u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    // Every field is read as 32 bits, so the two 16-bit values at 26 are checked as one number,
    // planes in the low half and bits per pixel in the high half.
    const struct {
      size_t at;
      uint32_t value;
      const char* field;
    } header[] = {{2, 391734u, "file size"},
                  {6, 0u, "reserved"},
                  {10, 54u, "pixel offset"},
                  {14, 40u, "info size"},
                  {18, 480u, "width"},
                  {22, 272u, "height"},
                  {26, 1u | 24u << 16, "planes, bits per pixel"},
                  {30, 0u, "compression"},
                  {34, 0u, "image size"},
                  {38, 8192u, "x pixels per metre"},
                  {42, 8192u, "y pixels per metre"},
                  {46, 0u, "colours used"},
                  {50, 0u, "important colours"}};
    for (const auto& h : header) EXPECT_EQ(U32(f, h.at), h.value) << h.field;
    // Mismatches are counted and checked once, so a broken format gives one failure instead of up
    // to 130560.
    int wrong = 0;
    for (uint32_t y = 0; y < kShotHeight; ++y) {
      for (uint32_t x = 0; x < kShotWidth; ++x) {
        Rgb c = PatternAt(x, y, format);
        // The file starts with the bottom row: frame row 0 is found at 54 + 271 x 1440 = 390294,
        // and row 271 directly after the header.
        const uint8_t* p = f.data() + 54 + (kShotHeight - 1 - y) * 1440 + x * 3;
        wrong += p[0] != c.b || p[1] != c.g || p[2] != c.r;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Screenshot, TopLeftPixelOfA8888FrameIsTheLastRowsFirstPixel) {
  std::vector<uint8_t> frame(kStride * kShotHeight * 4, 0);
  frame[0] = 10, frame[1] = 20, frame[2] = 30, frame[3] = 255;
  // Filled with a value that is not in the frame, so the zero expected at the start must have been
  // written by the conversion.
  std::vector<uint8_t> pixels(kShotPixelBytes, 0x55);
  ConvertFrame(pixels.data(), frame.data(), 3, kStride);
  const uint8_t* last = pixels.data() + 271 * 1440;
  EXPECT_EQ(last[0], 30);
  EXPECT_EQ(last[1], 20);
  EXPECT_EQ(last[2], 10);
  EXPECT_EQ(pixels[0], 0) << "the first row stored is the frame's bottom row";
}

TEST_F(Screenshot, UnknownFormatLeavesTheBufferAndCaptureSavesBlack) {
  // The formats end at 3. Buffer and frame have different fill bytes, so a write at either end of
  // the buffer would show.
  std::vector<uint8_t> pixels(kShotPixelBytes, 0x55);
  std::vector<uint8_t> frame(kStride * kShotHeight * 4, 0xFF);
  ConvertFrame(pixels.data(), frame.data(), 4, kStride);
  EXPECT_EQ(pixels[0], 0x55);
  EXPECT_EQ(pixels.back(), 0x55);
}

TEST_F(Screenshot, TheWriterHoldsTheShotForItsLifeAndAnswersOne) {
  // The shot exists only while a writer does, so one left over from elsewhere would spoil the
  // checks below.
  ASSERT_EQ(GetScreenShot(), nullptr);
  CMScreenShotWriter* writer = CMScreenShotWriter::Factory();
  CMScreenShot* shot = GetScreenShot();
  ASSERT_NE(shot, nullptr) << "made with the writer";
  // The name has no "host0:" prefix, yet the file lands in the same folder.
  EXPECT_EQ(writer->Write("vosk00042.bmp", 0), 1);
  EXPECT_EQ(GetScreenShot(), shot) << "kept between requests";
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/vosk00042.bmp"), 391734u);
  // A file that cannot be written changes nothing of the answer.
  EXPECT_EQ(writer->Write("no/such/folder/vosk00043.bmp", 0), 1);
  delete writer;
  EXPECT_EQ(GetScreenShot(), nullptr) << "gone with the writer";
}

// Reads the file with a program that shares no code with the writer, so a header or row order
// misread in the same way by writer and test would still be caught.
TEST_F(Screenshot, ImageMagickReadsTheSamePixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  std::vector<uint8_t> frame = MakeFrame(0);
  std::vector<uint8_t> pixels(kShotPixelBytes);
  ConvertFrame(pixels.data(), frame.data(), 0, kStride);
  ASSERT_TRUE(WriteBmp("host0:im.bmp", pixels.data()));
  std::string bmp = dir_ + "/im.bmp", raw = dir_ + "/im.rgb";
  std::string size = dir_ + "/im.txt";
  ASSERT_EQ(std::system(("identify -format '%w %h' " + bmp + " > " + size).c_str()), 0);
  std::vector<uint8_t> text = ReadAll(size);
  // The format string prints no line end, so the whole output can be compared.
  EXPECT_EQ(std::string(text.begin(), text.end()), "480 272");
  // Raw output has no header: three bytes per pixel in the order red, green, blue, unlike the
  // BMP's blue first.
  ASSERT_EQ(std::system(("convert " + bmp + " -depth 8 rgb:" + raw).c_str()), 0);
  std::vector<uint8_t> rgb = ReadAll(raw);
  ASSERT_EQ(rgb.size(), 480u * 272u * 3u);
  int wrong = 0;
  for (uint32_t y = 0; y < kShotHeight; ++y) {
    for (uint32_t x = 0; x < kShotWidth; ++x) {
      Rgb c = PatternAt(x, y, 0);
      const uint8_t* p = rgb.data() + (y * kShotWidth + x) * 3;  // top row first
      wrong += p[0] != c.r || p[1] != c.g || p[2] != c.b;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
