// vosktool on large and hostile input, from the outside: what a format can
// express works with the heap a user's run gets, and the rest ends with one
// message and exit 1 (2 for a command line it cannot run), never with the
// heap's abort or half an output.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
}

void Chunk(std::string& png, const char* type, const std::string& body) {
  Put32(png, static_cast<uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  png += typed;
  Put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// An RGBA PNG of grey rows, compressed row by row so that no whole image is
// ever held; `rows` 0 writes the header alone with an empty stream.
std::string Png(uint32_t width, uint32_t height, uint32_t rows) {
  std::string png = "\x89PNG\r\n\x1a\n", ihdr;
  Put32(ihdr, width), Put32(ihdr, height);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 6);
  std::string row(1 + size_t{width} * 4, '\x80'), idat;
  row[0] = 0;
  std::vector<unsigned char> out(1 << 16);
  for (uint32_t y = 0; y <= rows; ++y) {
    const bool last = y == rows;
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  Chunk(png, "IDAT", idat);
  Chunk(png, "IEND", "");
  return png;
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> setUp;
  const char* command;  // run in the case's folder; {tool} is vosktool
  int status;
  const char* message;  // in the output ("" for none)
  const char* absent;   // a file that must not exist afterwards (or "")
  const char* stdoutMust;  // "empty": nothing on standard output
};

class LargeAndHostileInput : public ScratchFolderTest {
 protected:
  LargeAndHostileInput() : ScratchFolderTest("hostile") {}

  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const fs::path d = dir_ / c.name;
      fs::create_directories(d);
      if (c.setUp) c.setUp(d);
      // The heap a user's run gets, not the test runner's larger one.
      std::string cmd = c.command;
      for (size_t at = cmd.find("{tool}"); at != std::string::npos; at = cmd.find("{tool}", at))
        cmd.replace(at, 6, VOSKTOOL_PATH);
      cmd = "cd " + d.string() + " && unset VOSK_HEAP_SIZE && " + cmd;
      auto all = testutil::RunCommand(cmd);
      EXPECT_EQ(all.status, c.status) << all.out;
      if (*c.message) {
        EXPECT_NE(all.out.find(c.message), std::string::npos) << all.out;
      }
      if (*c.absent) {
        EXPECT_FALSE(fs::exists(d / c.absent)) << c.absent;
      }
      if (std::string(c.stdoutMust) == "empty") {
        // RunCommand folds standard error in: send it away inside the group.
        auto out = testutil::RunCommand("( (" + cmd + ") 2>/dev/null )");
        EXPECT_EQ(out.out, "");
      }
      fs::remove_all(d);
    }
  }
};

TEST_F(LargeAndHostileInput, LargeInputsTheFormatsExpressWork) {
  const auto random5mb = [](const fs::path& d) {
    std::mt19937 rng(7);
    std::string b(5 << 20, 0);
    for (auto& c : b) c = static_cast<char>(rng());
    Put(d / "b", b);
  };
  const auto files2000 = [](const fs::path& d) {
    for (int i = 0; i < 2000; ++i) Put(d / "tree" / ("f" + std::to_string(i) + ".txt"), "file " + std::to_string(i));
  };
  Run({
      {"compress-5mb", random5mb, "{tool} lzs compress b b.lzs && {tool} lzs decompress b.lzs c && cmp b c", 0, "", "",
       ""},
      {"decompress-100mb", nullptr,
       "head -c 104857600 /dev/zero > z && {tool} lzs compress z z.lzs && rm z && {tool} lzs decompress z.lzs z && "
       "test $(stat -c %s z) = 104857600 && cmp z /dev/zero 2>&1 | grep -q EOF",
       0, "", "", ""},
      {"archive-2000", files2000, "{tool} archive create tree a.odo && test $({tool} archive list a.odo | wc -l) = 2000",
       0, "", "", ""},
  });
}

TEST_F(LargeAndHostileInput, WhatNoFormatHoldsEndsWithOneMessage) {
  Run({
      {"png-4096", [](const fs::path& d) { Put(d / "big.png", Png(4096, 4096, 4096)); },
       "{tool} picture from-png big.png o.gim --format 8888", 1, "4096x4096 pixels; pictures are 1 to 512 pixels", "o.gim",
       "empty"},
      {"png-header-30000", [](const fs::path& d) { Put(d / "h.png", Png(30000, 30000, 0)); },
       "{tool} picture from-png h.png o.tm2 --format 8888", 1, "30000x30000 pixels", "o.tm2", "empty"},
      {"tex-random", [](const fs::path& d) { Put(d / "r.gim", std::string(3000, '\x5a')); }, "{tool} tex build o.tex r.gim", 1,
       "r.gim is not a GIM or TIM2 picture the game reads", "o.tex", "empty"},
      {"tex-truncated-gim", [](const fs::path& d) { Put(d / "t.gim", std::string("MIG.00.1PSP\0", 12)); },
       "{tool} tex build o.tex t.gim", 1, "t.gim is not a GIM or TIM2 picture", "o.tex", "empty"},
      {"package-list-damaged", [](const fs::path& d) {
         // A first entry that looks right, a second whose data lies past the end.
         std::string p(96, '\0');
         p[0] = 2;
         p.replace(16, 3, "abc");
         p[48 + 4] = static_cast<char>(0xE8), p[48 + 5] = 3, p[48 + 8] = 10;
         p.replace(48 + 16, 3, "def");
         Put(d / "p.bin", p);
       },
       "{tool} package list p.bin", 1, "entry def runs past the package", "", "empty"},
      {"package-list-unnamed", [](const fs::path& d) { Put(d / "p.bin", std::string("\2\0", 2) + std::string(200, '\0')); },
       "{tool} package list p.bin", 1, "no readable name", "", "empty"},
  });
}

// Every command that reads a file takes a regular one within the format's
// bound: a folder, an endless device, a FIFO or a file past the bound ends
// with one message and a failing exit, and writes nothing.
TEST_F(LargeAndHostileInput, InputsThatAreNoFileTheFormatHoldsAreRefused) {
  const struct {
    const char* command;  // IN is the input, OUT an output that must not appear
    const char* bound;    // bytes past the format's bound (null: none below the general one)
  } commands[] = {
      {"effect script build IN OUT", "67108865"}, {"effect script list IN", "8388609"},
      {"effect emitter IN", "8388609"},           {"effect run IN 0", "8388609"},
      {"save build IN OUT", "1048577"},           {"save dump IN", nullptr},
      {"ms save ms 1 IN", "1048577"},             {"model info IN", nullptr},
      {"lzs compress IN OUT", nullptr},           {"keys dump IN", nullptr},
  };
  const struct {
    const char* name;
    const char* setUp;  // shell, run before; IN names the input
    const char* message;
  } inputs[] = {
      {"folder", "mkdir in", "is not a regular file"},
      {"device", "ln -s /dev/zero in", "is not a regular file"},
      {"fifo", "mkfifo in && (echo x > in &)", "is not a regular file"},
      {"past-bound", "truncate -s BOUND in", "more than the"},
  };
  fs::create_directories(dir_);
  for (const auto& c : commands) {
    for (const auto& in : inputs) {
      if (std::string(in.name) == "past-bound" && !c.bound) continue;
      SCOPED_TRACE(std::string(c.command) + " over a " + in.name);
      const fs::path d = dir_ / "case";
      fs::remove_all(d);
      fs::create_directories(d / "ms");
      std::string setUp = in.setUp, command = std::string(VOSKTOOL_PATH) + " " + c.command;
      if (const size_t at = setUp.find("BOUND"); at != std::string::npos) setUp.replace(at, 5, c.bound);
      command.replace(command.find("IN"), 2, "in");
      if (command.find("OUT") != std::string::npos) command.replace(command.find("OUT"), 3, "out");
      // The FIFO's writer is let go by a reader once the command is done.
      const auto r = testutil::RunCommand("(cd " + d.string() + " && " + setUp + " && " + command +
                                          " 2>&1; s=$?; [ -p in ] && cat in > /dev/null; exit $s)");
      EXPECT_NE(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(in.message), std::string::npos) << r.out;
      EXPECT_FALSE(fs::exists(d / "out"));
      EXPECT_TRUE(fs::is_empty(d / "ms"));
    }
  }
}

TEST_F(LargeAndHostileInput, CommandLinesItCannotRunExitTwo) {
  Run({
      {"picture-alone", nullptr, "{tool} picture", 2, "usage: vosktool picture", "", "empty"},
      {"picture-unknown", nullptr, "{tool} picture shrink a b", 2, "unknown subcommand shrink", "", "empty"},
      {"picture-no-format", nullptr, "{tool} picture from-png a.png o.gim", 2, "--format must be one of", "", "empty"},
      {"picture-too-few", nullptr, "{tool} picture to-png a.gim", 2, "to-png needs FILE and OUT.png", "", "empty"},
      {"font-size-no-value", nullptr, "{tool} font build f.ttf o.dat --size", 2, "--size needs a value", "o.dat", "empty"},
  });
}

TEST_F(LargeAndHostileInput, DiscBuildChecksItsOutputFolderItself) {
  const auto disc = [](const fs::path& d) { Put(d / "disc/PSP_GAME/USRDIR/REZOZIZ.ODO", std::string(2048, '\0')); };
  Run({
      // A missing folder is made; one that cannot be is reported by us, not
      // by the shell.
      {"missing-folder", disc,
       "{tool} disc build disc new/sub/x.iso && test -s new/sub/x.iso && test $(ls -A new/sub) = x.iso", 0, "", "", ""},
      {"impossible-folder", disc,
       "{tool} disc build disc /proc/none/x.iso >log 2>&1; s=$?; cat log; grep -q '^sh:' log && s=9; exit $s", 1,
       "vosktool disc: cannot create folder '/proc/none'", "", ""},
  });
}

}  // namespace
