// A host folder with the banks the sound manager's tests load, the file
// manager over it, and the manager (or a bare core) on the library's
// recording back end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CMFileMng.h"
#include "core/PowerState.h"
#include "iface/CMSoundMng.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "sound/CMSoundMngImp.h"
#include "sound/wfz/WfzRecorder.h"
#include "sound/wfz/WfzSys.h"
#include "tools/writers/WfzBankWriter.h"
#include "tools/writers/WfzManifest.h"

namespace soundtest {

// 16-bit mono WAV of n samples of a square wave.
inline std::vector<uint8_t> Wav(uint32_t n = 2000) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put(36 + 2 * n, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put(2 * n, 4);
  for (uint32_t i = 0; i < n; ++i) put((i / 20) % 2 ? 8000u : static_cast<uint16_t>(-8000), 2);
  return out;
}

// A bank of one wave and `count` sequences of sequence group `group` that
// play it (group -1: no sequences, the wave alone).
inline std::vector<uint8_t> Bank(int group, int count, std::vector<uint8_t>* body = nullptr, int waves = 1) {
  std::string text = "wave w w.wav\n";
  for (int i = 1; i < waves; ++i) text += "wave w" + std::to_string(i) + " w.wav\n";
  for (int i = 0; i < count; ++i)
    text += "seq " + std::to_string(group) + " " + std::to_string(i) + " s" + std::to_string(i) + " play w\n";
  writers::WfzBank bank;
  std::string error;
  auto load = [](const std::string&, std::vector<uint8_t>* data, std::string*) {
    *data = Wav();
    return true;
  };
  EXPECT_TRUE(writers::ReadWfzManifest(text, "", load, &bank, &error)) << error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(writers::BuildWfzBank(bank, body == nullptr, &image, body, &error)) << error;
  return image;
}

class Rig : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::path(::testing::TempDir()) /
        ("sound-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    usrdir_ = root_ / "disc" / "PSP_GAME" / "USRDIR";
    Write("sdata/usa/SE_MNU1.wfd", Bank(24, 17));
    Write("sdata/usa/SE_MON1.wfd", Bank(21, 31));
    Write("sdata/usa/V_HAL.wfd", Bank(15, 15));
    for (int i = 1; i <= 5; ++i) Write("sdata/usa/M_MAP_00" + std::to_string(i) + ".wfd", Bank(-1, 0));
    std::vector<uint8_t> body;
    const std::vector<uint8_t> header = Bank(-1, 0, &body, 8);
    Write("sdata/usa/EVM_01_01.wfh", header);
    Write("fstream/usa/EVM_01_01.wfb", body);
    // Reads wait for vertical blanks: on the free clock they take no time.
    hosttime::SetClockMode(hosttime::ClockMode::kFree);
    hosttime::SetClockDriver();
    ASSERT_TRUE(hostfs::SetDisc((root_ / "disc").string()));
    ASSERT_NE(CreateFileMng(kFileModeHostLoose), nullptr);
    GetFileMng()->Mount();
    g_powerState.Reset();
  }
  void TearDown() override {
    Destroy();
    DestroyFileMng();
    hostfs::ClearDisc();
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& path, const std::vector<uint8_t>& data) {
    std::filesystem::create_directories((usrdir_ / path).parent_path());
    std::ofstream(usrdir_ / path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  }

  // The manager through the start-up's factory, on 32 recording voices.
  CMSoundMngImp* Create() {
    BindSoundMng(MakeSoundMng);
    CreateSoundMng();
    EXPECT_EQ(wfzRecOpen(32), 1);
    return GetSoundMngImp();
  }
  void Destroy() {
    wfzRecClose();
    DestroySoundMng();
  }

  std::filesystem::path root_, usrdir_;
};

}  // namespace soundtest
