// The screenshot writer: the frame on display read back, turned into a 24-bit
// bottom-up BMP and written to the development host.
#pragma once

#include <cstdint>

inline constexpr uint32_t kShotWidth = 480;
inline constexpr uint32_t kShotHeight = 272;
inline constexpr uint32_t kShotPixelBytes = kShotWidth * kShotHeight * 3;  // 391,680
inline constexpr uint32_t kShotFileBytes = 54 + kShotPixelBytes;            // 391,734

class CMScreenShot {
 public:
  // Saves the displayed frame as "host0:<name>".
  void Capture(const char* name);
};

void CreateScreenShot();
CMScreenShot* GetScreenShot();
void DestroyScreenShot();

// Converts a 480 x 272 frame of the given pixel format (0 5-6-5, 1 5-5-5-1,
// 2 4-4-4-4, 3 8-8-8-8) and buffer width into blue, green, red rows, the
// bottom row first. An unknown format leaves the destination untouched.
void ConvertFrame(uint8_t* destination, const void* frame, uint32_t pixelFormat, uint32_t bufferWidth);
// Writes the two headers and the pixels; false when the file did not open or
// a write fell short (the file then holds what was written).
bool WriteBmp(const char* path, const uint8_t* pixels);

// The process manager's writer. The one it makes holds the global screenshot
// object from its construction to its destruction; Write answers 1 whatever
// the capture does.
class CMScreenShotWriter {
 public:
  static CMScreenShotWriter* Factory();
  virtual ~CMScreenShotWriter() = default;
  virtual int32_t Write(const char* name, uint32_t parameter) = 0;
};
