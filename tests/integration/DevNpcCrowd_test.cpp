// --npc crowds stacked at map 0's entry, from a few to more than the game
// heap holds: every run ends by itself with exit 0. Past what one frame's
// memory holds the extra characters go undrawn, past what the heap holds
// they are not made, each said in one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/SpawnProgram.h"

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DevNpcCrowd, DrawnUndrawnOrRefusedButNeverACrash) {
  const fs::path root = fs::path(::testing::TempDir()) / ("crowd-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "host");
  const std::string undrawn = "field: frame memory is short";
  const std::string refused = "field: character 0x00000091 not made: the game heap is down to";
  struct Case {
    int count;
    bool undrawn;  // some characters wait for a frame with room
    bool refused;  // some characters are not made
  };
  // 160 or more crashed while drawing, 2000 ran the heap out. Characters
  // under lights alike share their material states: a frame holds about 190.
  const Case cases[] = {{1, false, false}, {100, false, false}, {230, true, false}, {400, true, false},
                        {2000, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::string crowd;
    for (int i = 0; i < c.count; ++i) crowd += (i ? ";" : "") + std::string("145@70,0,526");
    // The game's own heap size, not the larger one the tests run with. By
    // frame 46 the crowd has been drawn for a few frames.
    const std::vector<std::string> argv = {"env", "-u", "VOSK_HEAP_SIZE", VOSK_BINARY, "--disc",
                                           VOSK_SAMPLE_DISC_FOLDER, "--host", (root / "host").string(),
                                           "--headless", "--frames", "46", "--map", "0", "--npc", crowd};
    const testutil::Ended e = testutil::RunToEnd(argv, (root / "run").string(), /*limit=*/300);
    EXPECT_FALSE(e.hung);
    EXPECT_EQ(e.status, 0) << "signal " << e.signal << "\n" << e.err;
    EXPECT_NE(e.out.find("frame hash"), std::string::npos) << e.out;
    EXPECT_EQ(Count(e.err, undrawn), c.undrawn ? 1u : 0u) << e.err;
    EXPECT_EQ(Count(e.err, refused), c.refused ? 1u : 0u) << e.err;
    EXPECT_EQ(e.err.find("outside guest memory"), std::string::npos) << "frame memory overran";
    EXPECT_EQ(e.err.find("operator new"), std::string::npos) << e.err;
  }
  fs::remove_all(root);
}

}  // namespace
