// Files the programs write, from the outside: a full disk, a read-only or
// linked host folder and missing output folders end with one message and a
// non-zero exit, and never leave half a file or touch the old one; options
// that could never be honoured are refused at start-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "tests/common/RunCommand.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every name under dir, relative, links included but not followed: a
// temporary left behind shows here.
void Walk(const fs::path& top, const fs::path& dir, std::set<std::string>* names) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    names->insert(e.path().lexically_relative(top).generic_string());
    if (fs::is_directory(fs::symlink_status(e.path()))) Walk(top, e.path(), names);
  }
}

std::set<std::string> Tree(const fs::path& dir) {
  std::set<std::string> names;
  Walk(dir, dir, &names);
  return names;
}

int Occurrences(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Whether this machine lets the test mount a small file system of its own.
bool CanMount() {
  static const bool can = testutil::RunCommand("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /tmp' ").status == 0;
  return can;
}

class Writing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vosk-writing-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

struct Case {
  const char* name;
  std::function<void(const fs::path&)> setUp;  // files the case starts from
  const char* command;  // run in the case's folder; {vosk} and {tool} name the programs
  int status;
  const char* message;  // a line the output must hold once ("" for none)
  std::set<std::string> tree;  // the folder afterwards
  std::function<void(const fs::path&)> check;  // more, or null
};

std::string Expand(std::string cmd) {
  for (auto [word, value] : {std::pair<std::string, std::string>{"{vosk}", VOSK_BINARY}, {"{tool}", VOSKTOOL_PATH}}) {
    for (size_t at = cmd.find(word); at != std::string::npos; at = cmd.find(word, at + value.size()))
      cmd.replace(at, word.size(), value);
  }
  return cmd;
}

void RunCases(const fs::path& root, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = root / c.name;
    fs::create_directories(dir);
    if (c.setUp) c.setUp(dir);
    auto r = testutil::RunCommand("cd " + dir.string() + " && " + Expand(c.command));
    EXPECT_EQ(r.status, c.status) << r.out;
    if (*c.message) {
      EXPECT_EQ(Occurrences(r.out, c.message), 1) << r.out;
    }
    EXPECT_EQ(Tree(dir), c.tree) << r.out;
    if (c.check) c.check(dir);
  }
}

const char kOld[] = "the old contents";

auto OldTarget(const char* name) {
  return [name](const fs::path& d) { Put(d / name, kOld); };
}
auto StillOld(const char* name) {
  return [name](const fs::path& d) { EXPECT_EQ(Slurp(d / name), kOld) << name; };
}

// A full disk through the writers' injection hook, then a real small file
// system where one may be mounted.
TEST_F(Writing, AFullDiskLeavesNothingHalfWritten) {
  const auto input = [](const fs::path& d) {
    Put(d / "in.bin", std::string(200000, 'x'));
    Put(d / "out.bin", kOld);
  };
  std::vector<Case> cases = {
      {"tool-output", input, "{tool} lzs compress in.bin in.lzs && VOSK_WRITE_FAIL_AFTER=1000 {tool} lzs decompress in.lzs out.bin",
       1, "No space left on device", {"in.bin", "in.lzs", "out.bin"}, StillOld("out.bin")},
      {"tool-new-file", input, "VOSK_WRITE_FAIL_AFTER=1000 {tool} lzs compress in.bin new.lzs", 1, "No space left on device",
       {"in.bin", "out.bin"}, nullptr},
      {"screenshot", OldTarget("host/vosk00001.bmp"),
       "VOSK_WRITE_FAIL_AFTER=147456 {vosk} --headless --frames 3 --screenshot-at 2 --host host", 1,
       "cannot write 'host0:vosk00001.bmp': No space left on device", {"host", "host/vosk00001.bmp"},
       StillOld("host/vosk00001.bmp")},
      {"key-file", OldTarget("host/k.rec"), "VOSK_WRITE_FAIL_AFTER=0 {vosk} --headless --frames 3 --host host --record k.rec",
       1, "cannot write 'host0:k.rec'", {"host", "host/k.rec"}, StillOld("host/k.rec")},
      {"frame-png", nullptr, "VOSK_WRITE_FAIL_AFTER=0 {vosk} --headless --frames 4 --dump-png png", 1,
       "no more frames are dumped", {"png"}, nullptr},
  };
  if (CanMount()) {
    // A 64 kB file system holding the old file: afterwards it holds just that,
    // whole (exit 99 otherwise).
    cases.push_back({"tmpfs", input,
                     "mkdir full && {tool} lzs compress in.bin in.lzs && unshare -rm sh -c 'mount -t tmpfs -o size=64k "
                     "tmpfs full && cp out.bin full/ && {tool} lzs decompress in.lzs full/out.bin; s=$?; "
                     "[ \"$(ls -A full)\" = out.bin ] && [ \"$(cat full/out.bin)\" = \"the old contents\" ] || s=99; "
                     "exit $s'",
                     1, "No space left on device", {"full", "in.bin", "in.lzs", "out.bin"}, nullptr});
  }
  RunCases(dir_, cases);
}

// What an output path names decides how it is written: a new path or a
// regular file is replaced whole, a link's target is replaced and the link
// kept, and a device or a FIFO is written in place as any program writes to
// it (a full one fails the run). Device nodes are private ones, made where
// the test may.
TEST_F(Writing, AnOutputIsWrittenAsWhatItsPathNames) {
  Put(dir_ / "in.bin", std::string(3000, 'x') + "tail");
  enum Kind { kNew, kRegular, kLink, kNullDevice, kFifo, kFullDevice };
  const struct {
    const char* name;
    Kind kind;
  } targets[] = {{"new path", kNew},         {"regular file", kRegular}, {"link to a regular file", kLink},
                 {"null device", kNullDevice}, {"FIFO with a reader", kFifo}, {"full device", kFullDevice}};
  const struct {
    const char* name;
    std::string command;  // writes OUT, an absolute path
  } programs[] = {
      {"lzs", std::string(VOSKTOOL_PATH) + " lzs compress " + (dir_ / "in.bin").string() + " OUT"},
      {"record", std::string(VOSK_BINARY) + " --headless --frames 3 --host host --record OUT"},
  };
  std::vector<std::string> skipped;
  for (const auto& prog : programs) {
    const auto run = [&](const fs::path& dir, const fs::path& out) {
      std::string cmd = prog.command;
      cmd.replace(cmd.find("OUT"), 3, out.string());
      return testutil::RunCommand("cd " + dir.string() + " && " + cmd);
    };
    fs::create_directories(dir_ / prog.name / "ref");
    const auto made = run(dir_ / prog.name / "ref", dir_ / prog.name / "ref" / "out");
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string want = Slurp(dir_ / prog.name / "ref" / "out");
    ASSERT_FALSE(want.empty());
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(prog.name) + ", " + t.name);
      const fs::path dir = dir_ / prog.name / std::to_string(t.kind);
      fs::create_directories(dir);
      const fs::path out = dir / "out";
      std::set<std::string> names = {"out"};
      int reader = -1;
      if (t.kind == kRegular) {
        Put(out, kOld);
        fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
      } else if (t.kind == kLink) {
        Put(dir / "real", kOld);
        fs::create_symlink("real", out);
        names.insert("real");
      } else if (t.kind == kNullDevice || t.kind == kFullDevice) {
        const dev_t dev = ::makedev(1, t.kind == kNullDevice ? 3 : 7);
        const int fd = ::mknod(out.c_str(), S_IFCHR | 0600, dev) == 0 ? ::open(out.c_str(), O_WRONLY | O_CLOEXEC) : -1;
        if (fd < 0) {
          skipped.push_back(std::string(t.name) + ": " + std::strerror(errno));
          continue;
        }
        ::close(fd);
      } else if (t.kind == kFifo) {
        ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
        // Opened both ways, so it is a reader at once and never waits for a
        // writer; the output is small enough for the FIFO's buffer.
        reader = ::open(out.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
      }
      const auto r = run(dir, out);
      struct stat st;
      ASSERT_EQ(::lstat(out.c_str(), &st), 0);
      switch (t.kind) {
        case kNew:
        case kRegular:
          EXPECT_EQ(r.status, 0) << r.out;
          EXPECT_TRUE(S_ISREG(st.st_mode));
          EXPECT_EQ(Slurp(out), want);
          EXPECT_EQ(st.st_mode & 0777, t.kind == kNew ? 0644u : 0600u);
          break;
        case kLink: {
          std::error_code ec;
          EXPECT_EQ(r.status, 0) << r.out;
          EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself was replaced";
          EXPECT_EQ(fs::read_symlink(out, ec), "real");
          EXPECT_EQ(Slurp(dir / "real"), want);
          break;
        }
        case kNullDevice:
        case kFullDevice:
          EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
          EXPECT_EQ(st.st_rdev, ::makedev(1, t.kind == kNullDevice ? 3 : 7));
          if (t.kind == kNullDevice) {
            EXPECT_EQ(r.status, 0) << r.out;
          } else {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_EQ(Occurrences(r.out, "No space left on device"), 1) << r.out;
          }
          break;
        case kFifo: {
          EXPECT_EQ(r.status, 0) << r.out;
          EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
          std::string got(want.size() + 16, '\0');
          const ssize_t n = ::read(reader, got.data(), got.size());
          got.resize(n > 0 ? static_cast<size_t>(n) : 0);
          EXPECT_EQ(got, want);
          ::close(reader);
          break;
        }
      }
      EXPECT_EQ(Tree(dir), names) << "a temporary was left behind\n" << r.out;
    }
  }
  if (!skipped.empty()) {
    std::string why;
    for (const std::string& s : skipped) why += "\n  " + s;
    GTEST_SKIP() << "device nodes cannot be made or opened here; rows skipped:" << why;
  }
}

// A trace is written as the run goes, so a full disk cuts it short: it says
// so once, no line follows, and the run fails.
TEST_F(Writing, ATraceThatCannotBeWrittenFailsTheRun) {
  const std::string run = "{vosk} --headless --frames 600 --map 0 --trace actors,player ";
  const std::string onDevice = run + "/dev/full", noFolder = run + "none/t.txt";
  // A 8 kB file system: the trace stops at its size (exit 99 otherwise).
  const std::string onTmpfs = "mkdir full && unshare -rm sh -c 'mount -t tmpfs -o size=8k tmpfs full && " + run +
                              "full/t.txt; s=$?; [ $(stat -c %s full/t.txt) -le 8192 ] || s=99; exit $s'";
  std::vector<Case> cases = {
      {"full-device", nullptr, onDevice.c_str(), 1, "cannot write the trace file /dev/full: No space left on device", {},
       nullptr},
      {"no-folder", nullptr, noFolder.c_str(), 1, "cannot write the trace file none/t.txt", {}, nullptr},
  };
  if (CanMount())
    cases.push_back({"tmpfs", nullptr, onTmpfs.c_str(), 1,
                     "cannot write the trace file full/t.txt: No space left on device", {"full"}, nullptr});
  RunCases(dir_, cases);
  if (!CanMount()) GTEST_SKIP() << "no small file system can be mounted here; the trace onto a full one is skipped";
}

TEST_F(Writing, Host0NeverWritesThroughALinkOut) {
  const auto linked = [](const fs::path& d) {
    Put(d / "outside/victim.txt", kOld);
    fs::create_directories(d / "host");
    fs::create_symlink("../outside/victim.txt", d / "host/vosk00001.bmp");
    fs::create_symlink("../outside", d / "host/link");
    fs::create_symlink("../outside/victim.txt", d / "host/f.rec");
  };
  const std::set<std::string> tree = {"host",    "host/f.rec", "host/link", "host/vosk00001.bmp",
                                      "outside", "outside/victim.txt"};
  RunCases(dir_, {
      {"screenshot", linked, "{vosk} --headless --frames 3 --screenshot-at 2 --host host", 1,
       "host0:vosk00001.bmp: a link leads out of host0:; refused", tree, StillOld("outside/victim.txt")},
      {"key-file", linked, "{vosk} --headless --frames 3 --host host --record f.rec", 1,
       "host0:f.rec: a link leads out of host0:; refused", tree, StillOld("outside/victim.txt")},
  });
}

TEST_F(Writing, MissingFoldersAreMadeAndModesAreTheUsualOnes) {
  RunCases(dir_, {
      {"ge-dump", nullptr, "{vosk} --headless --frames 10 --ge-dump-at 5 nodir/sub", 0, "",
       {"nodir", "nodir/sub", "nodir/sub/frame00005.gedump"}, nullptr},
      {"dump-png", nullptr, "{vosk} --headless --frames 2 --dump-png a/b", 0, "",
       {"a", "a/b", "a/b/frame00001.png", "a/b/frame00002.png"}, nullptr},
      {"record", nullptr, "{vosk} --headless --frames 3 --host host/deep --record k.rec", 0, "",
       {"host", "host/deep", "host/deep/k.rec"},
       [](const fs::path& d) {
         struct stat st;
         ASSERT_EQ(::stat((d / "host/deep/k.rec").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0644u);
         ASSERT_EQ(::stat((d / "host/deep").c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0777, 0755u);
       }},
  });
}

TEST_F(Writing, AReadOnlyHostFolderIsReportedAndFailsTheRun) {
  // root writes anywhere its permissions allow, so a read-only mount stands
  // in for a read-only folder there.
  const bool root = ::geteuid() == 0;
  if (root && !CanMount()) GTEST_SKIP() << "no read-only folder can be made here";
  const std::string run = "{vosk} --headless --frames 4 --screenshot-at 2,3 --host ro";
  const std::string cmd = root ? "mkdir ro && unshare -rm sh -c 'mount -t tmpfs -o ro tmpfs ro && " + run + "'"
                               : "mkdir ro && chmod 555 ro && " + run;
  RunCases(dir_, {{"read-only", nullptr, cmd.c_str(), 1, "cannot write 'host0:vosk00001.bmp'", {"ro"}, nullptr}});
}

TEST_F(Writing, RequestsThatCouldNeverBeMetAreRefusedAtStartUp) {
  RunCases(dir_, {
      {"shot-past-end", nullptr, "{vosk} --headless --frames 10 --screenshot-at 3,12", 2,
       "--screenshot-at 12 lies past --frames 10", {}, nullptr},
      {"dump-past-end", nullptr, "{vosk} --headless --frames 10 --ge-dump-at 11 d", 2,
       "--ge-dump-at 11 lies past --frames 10", {}, nullptr},
      {"dump-frame-0", nullptr, "{vosk} --headless --frames 10 --ge-dump-at 0 d", 2, "--ge-dump-at: frames count from 1",
       {}, nullptr},
      {"record-and-replay", nullptr, "{vosk} --headless --frames 10 --record a --replay b", 2,
       "--record and --replay cannot be used together", {}, nullptr},
      // A display that is named but does not answer: said once, then the run
      // goes on headless until the time limit ends it.
      {"no-display-server", nullptr, "env DISPLAY=:987 WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 3 {vosk}", 124,
       "no display server answers at DISPLAY=:987", {}, nullptr},
  });
}

TEST_F(Writing, AnArchiveEntryPastTheArchiveEndStopsTheRun) {
  const auto damaged = [](const fs::path& d) {
    fs::copy(VOSK_SAMPLE_DISC_FOLDER, d / "disc", fs::copy_options::recursive);
    // The size of the notices' entry, the first file the game opens, becomes 2 GB.
    std::fstream f(d / "disc/PSP_GAME/USRDIR/REZOZIZ.ODO", std::ios::in | std::ios::out | std::ios::binary);
    char head[16];
    f.read(head, 16);
    uint32_t count;
    std::memcpy(&count, head + 12, 4);
    for (uint32_t i = 0; i < count; ++i) {
      char entry[32];
      f.seekg(16 + 32 * std::streamoff{i});
      f.read(entry, 32);
      if (std::strncmp(entry, "caution.tex", 24) != 0) continue;
      f.seekp(16 + 32 * std::streamoff{i} + 28);
      const char size[4] = {0, 0, 0, static_cast<char>(0x80)};
      f.write(size, 4);
      return;
    }
    ADD_FAILURE() << "no caution.tex in the sample archive";
  };
  RunCases(dir_, {{"two-gigabytes", damaged, "{vosk} --disc disc --headless --frames 100 >out.txt 2>&1; s=$?; cat out.txt; rm -r disc out.txt; exit $s",
                   1, "its data lies past the end of the disc", {}, nullptr}});
}

}  // namespace
