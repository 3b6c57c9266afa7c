// The window under a virtual X server: it opens, shows a presented frame at
// twice its size, and a screenshot of the window holds the frame's pixels.
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ge/GeImage.h"

#ifdef VOSK_SANITIZE
// The X and GL drivers SDL loads keep allocations to the end and unload
// themselves, so their leaks cannot even be named; this program only tests
// the window, the game's memory is checked by the others.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) == 0; }

class XServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!Have("import")) GTEST_SKIP() << "ImageMagick is not installed";
    display_ = ":" + std::to_string(100 + ::getpid() % 400);
    server_ = ::fork();
    if (server_ == 0) {
      ::execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr);
      ::_exit(127);
    }
    ASSERT_GT(server_, 0);
    std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start";
    ::setenv("DISPLAY", display_.c_str(), 1);
    shot_ = (std::filesystem::temp_directory_path() / ("vosk-window-" + std::to_string(::getpid()) + ".png")).string();
  }
  void TearDown() override {
    hostwindow::Close();
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
    ::unsetenv("DISPLAY");
    std::error_code ec;
    std::filesystem::remove(shot_, ec);
  }

  std::string display_, shot_;
  pid_t server_ = -1;
};

std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> f(480 * 272 * 4);
  for (uint32_t y = 0; y < 272; ++y) {
    for (uint32_t x = 0; x < 480; ++x) {
      uint8_t* p = &f[(y * 480 + x) * 4];
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>((x / 16 + y / 16) * 40);
      p[3] = 255;
    }
  }
  return f;
}

TEST_F(XServer, PresentedFrameIsWhatTheWindowShows) {
  EXPECT_TRUE(hostwindow::DisplayAvailable());
  ASSERT_TRUE(hostwindow::Open("vosk window test", 2));
  ASSERT_NE(hostwindow::NativeId(), 0u);
  std::vector<uint8_t> frame = Pattern();
  hostwindow::Present(frame.data());
  for (int i = 0; i < 200 && hostwindow::PresentedCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(hostwindow::PresentedCount(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the server draw it

  char id[32];
  std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(hostwindow::NativeId()));
  std::string cmd = "import -display " + display_ + " -window " + id + " PNG24:" + shot_ + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ge::Image img;
  std::string err;
  ASSERT_TRUE(ge::ReadPng(shot_, img, &err)) << err;
  ASSERT_EQ(img.width, 960u);
  ASSERT_EQ(img.height, 544u);
  int wrong = 0;
  for (uint32_t y = 0; y < img.height; ++y) {
    for (uint32_t x = 0; x < img.width; ++x) {
      const uint8_t* got = &img.rgba[(y * img.width + x) * 4];
      const uint8_t* want = &frame[((y / 2) * 480 + x / 2) * 4];
      wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
    }
  }
  EXPECT_EQ(wrong, 0);

  // The fullscreen key's toggle; frames keep coming through.
  hostwindow::ToggleFullscreen();
  for (int i = 0; i < 200 && !hostwindow::IsFullscreen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(hostwindow::IsFullscreen());
  uint64_t shown = hostwindow::PresentedCount();
  hostwindow::Present(frame.data());
  for (int i = 0; i < 200 && hostwindow::PresentedCount() == shown; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(hostwindow::PresentedCount(), shown);
}

}  // namespace
