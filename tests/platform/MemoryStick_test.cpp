// The memory-stick slot's two device-control requests: answered by the ms0:
// folder, by --no-memory-stick, and by the test modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/Files.h"
#include "tests/common/FreshMemoryStick.h"

namespace {

// Puts the two slot requests to the device under five pairings of folder and mode, checking the
// result code and the word written back. Ask presets the word to 0xDEAD, so a row expecting that
// value shows a failed request left it alone. The mode and request count live in hostfs, so the
// test drains the count first and restores kByFolder afterwards.
struct Answer {
  int result;
  uint32_t word;
};

Answer Ask(uint32_t request) {
  uint32_t word = 0xDEAD;
  int r = hostfs::Devctl("mscmhc0:", request, &word, sizeof word);
  return {r, word};
}

TEST(MemoryStick, TheSlotAnswersByFolderAndMode) {
  namespace fs = std::filesystem;
  const fs::path dir = testutil::FreshMemoryStick("ms-slot", false);
  hostfs::TakeDevctlCount();
  struct Case {
    const char* name;
    bool folder;
    hostfs::MemoryStick mode;
    int result;
    uint32_t inserted, state;
  } cases[] = {
      {"folder missing", false, hostfs::MemoryStick::kByFolder, 0, 0, 0},
      {"folder present", true, hostfs::MemoryStick::kByFolder, 0, 1, hostfs::kMsStateReady},
      {"no memory stick", true, hostfs::MemoryStick::kAbsent, 0, 0, 0},
      {"in, never ready", false, hostfs::MemoryStick::kNotReady, 0, 1, 0},
      {"failing", true, hostfs::MemoryStick::kFailing, hostfs::kErrIo, 0xDEAD, 0xDEAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.folder) fs::create_directories(dir);
    else fs::remove_all(dir);
    hostfs::SetMemoryStick(c.mode);
    Answer inserted = Ask(hostfs::kDevctlMsInserted), state = Ask(hostfs::kDevctlMsState);
    EXPECT_EQ(inserted.result, c.result);
    EXPECT_EQ(state.result, c.result);
    EXPECT_EQ(inserted.word, c.inserted);
    EXPECT_EQ(state.word, c.state);
  }
  hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
  // Five rows of two requests make 10; the refused calls below come after this count is taken.
  EXPECT_EQ(hostfs::TakeDevctlCount(), 10);
  uint32_t word = 0;
  // Three ways to be refused: the right request on another device, a request number the slot does
  // not take, and a buffer shorter than the 4-byte word.
  EXPECT_EQ(hostfs::Devctl("ms0:", hostfs::kDevctlMsState, &word, 4), hostfs::kErrInvalid);
  EXPECT_EQ(hostfs::Devctl("mscmhc0:", 0x02025802, &word, 4), hostfs::kErrInvalid);
  EXPECT_EQ(hostfs::Devctl("mscmhc0:", hostfs::kDevctlMsState, &word, 2), hostfs::kErrInvalid);
  fs::remove_all(dir);
}

}  // namespace
