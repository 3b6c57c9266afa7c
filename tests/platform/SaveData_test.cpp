// The host save-data service: a save killed, refused or failing at any step
// leaves the old save or the new one, never a mix; damaged data falls back to
// the previous generation; the dialogs' status machine and the responder.
#include "platform/SaveData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/Files.h"
#include "tests/common/FreshMemoryStick.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The bytes climb by 7 from the seed and wrap at 256, so seed 1 gives 1, 8, 15. Two different
// seeds differ at every offset, which lets a comparison tell one save from another, and the first
// byte is the seed itself.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// A file that is missing or cannot be opened reads as empty bytes, so callers that must tell
// absent from empty need Snapshot or an exists check.
Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of a folder tree by its relative name.
std::map<std::string, Bytes> Snapshot(const fs::path& root) {
  // Folders go in with empty bytes, so a stray empty folder shows up as a difference too.
  std::map<std::string, Bytes> out;
  // A missing root gives an empty map; the directory iterator would throw on it.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? ReadFile(e.path()) : Bytes{};
  return out;
}

// Looks for the names that unfinished work would leave behind, at any depth. The root must exist,
// or the iterator throws.
bool HasTemporaries(const fs::path& root) {
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string n = e.path().filename().string();
    if (n.ends_with(".tmp") || n.ends_with(".new") || n.starts_with(".trash-")) return true;
  }
  return false;
}

// Gives each test a fresh memory-stick folder and the requests to use on it. SaveOf, LoadOf and
// DeleteOf share one game name, so they meet in the same folder when the save name matches. The
// step tests first ask CountSteps how many steps an operation has, then fail it at each of them,
// by KilledAt or by a failpoint set in the test process.
class SaveDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testutil::FreshMemoryStick("ms-save");
    savedata::SetFailpoint(0, savedata::Fault::kNone);
    savedata::SetResponder(nullptr);
  }
  void TearDown() override {
    // The failpoint and the responder are state of the service, not of the fixture, so they are
    // cleared again here: a test that stopped at an ASSERT would otherwise hand them on to the
    // next.
    savedata::SetFailpoint(0, savedata::Fault::kNone);
    savedata::SetResponder(nullptr);
    // Uses the present value of root_, which one test moves to another place. That test's copies
    // lie beside it under "-states" and are removed here in case it stopped early.
    fs::remove_all(root_);
    fs::remove_all(root_.string() + "-states");
  }

  // Title and icons derive from the first data byte, so whatever is read back can be traced to its
  // save: data seeded with 1 has the title "Title 1" and icons seeded 1 and 2. The data must not
  // be empty, as data[0] is read.
  static savedata::Request SaveOf(const Bytes& data, const std::string& name = "3") {
    savedata::Request r;
    r.mode = savedata::kAutoSave;
    r.gameName = "QTUA52732";
    r.saveName = name;
    r.data = data;
    r.texts = {"Title " + std::to_string(data[0]), "Saved", "Detail"};
    r.parentalLevel = 5;
    r.files[0] = Pattern(300, data[0]);
    r.files[2] = Pattern(500, static_cast<uint8_t>(data[0] + 1));
    return r;
  }
  // The size is part of the request and must match the stored data: asking for 2000 bytes of a
  // 2816-byte save fails as broken.
  static savedata::Request LoadOf(size_t size, const std::string& name = "3") {
    savedata::Request r;
    r.mode = savedata::kAutoLoad;
    r.gameName = "QTUA52732";
    r.saveName = name;
    r.dataSize = static_cast<uint32_t>(size);
    return r;
  }
  // Names its save through the list, as the list modes do, so the tests set a responder to pick
  // and confirm before running it.
  static savedata::Request DeleteOf(const std::string& name) {
    savedata::Request r;
    r.mode = savedata::kDelete;
    r.gameName = "QTUA52732";
    r.saveNames = {name};
    return r;
  }
  // The folder name is the game name with the save name straight after it, so save "3" lies in
  // QTUA527323.
  fs::path Folder(const std::string& name = "3") const {
    return root_ / "PSP/SAVEDATA" /
           ("QTUA5273"
            "2" +
            name);
  }

  // The steps the operation makes on a copy of the present state.
  int CountSteps(const savedata::Request& r) {
    // How many steps there are can depend on what the folder already holds, so the operation is
    // run for real, but on a copy. The root is switched for that run and must be switched back
    // before the copy is removed, or later calls would work on a folder that is gone.
    const fs::path copy = root_.string() + "-count";
    fs::remove_all(copy);
    fs::copy(root_, copy, fs::copy_options::recursive);
    hostfs::SetMsRoot(copy.string());
    savedata::RunNow(r);
    const int n = savedata::LastStepCount();
    hostfs::SetMsRoot(root_.string());
    fs::remove_all(copy);
    return n;
  }

  // Runs the operation in a child killed at `step`; true when it died there.
  bool KilledAt(int step, const savedata::Request& r) {
    // The fork gives the child its own copy of the failpoint, so the parent stays unarmed, and a
    // responder set in the parent is there in the child as well. What the child did to the disk is
    // what the parent then examines.
    const pid_t pid = ::fork();
    if (pid == 0) {
      savedata::SetFailpoint(step, savedata::Fault::kKill);
      savedata::RunNow(r);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that ran to its end exits normally and gives false, as does one that died of another
    // signal, so a step number past the last one is noticed.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  fs::path root_;
};

// For each step the folder is put back, a save is killed there, Recover cleans up as a later start
// would, and a load decides which save survived. New data must bring its icons along; old data
// must be whole.
TEST_F(SaveDataTest, AKillAtEveryStepOfASaveLeavesTheOldOrTheNewSave) {
  const Bytes oldData = Pattern(2816, 1), newData = Pattern(2816, 100);
  struct Case {
    const char* name;
    bool existing;  // an older save is in the folder
  } cases[] = {{"overwrite", true}, {"first save into a new folder", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "PSP");
    if (c.existing) {
      ASSERT_EQ(savedata::RunNow(SaveOf(oldData)).result, 0);
    }
    // For the first save this map is empty, and it is consulted only in the branch for an existing
    // save.
    const std::map<std::string, Bytes> before = Snapshot(Folder());
    const savedata::Request save = SaveOf(newData);
    const int steps = CountSteps(save);
    ASSERT_GT(steps, 5);
    // A kill changes the folder, so each step starts from this copy; otherwise later steps would
    // run on the leftovers of earlier ones.
    const fs::path pristine = root_.string() + "-pristine";
    fs::remove_all(pristine);
    fs::copy(root_, pristine, fs::copy_options::recursive);
    bool sawNew = false, sawOld = false;
    for (int step = 1; step <= steps; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      fs::remove_all(root_);
      fs::copy(pristine, root_, fs::copy_options::recursive);
      ASSERT_TRUE(KilledAt(step, save));
      // Runs in the parent after the child's death, before the look for temporaries and before the
      // load, so both see the recovered folder.
      savedata::Recover();
      EXPECT_FALSE(HasTemporaries(root_));
      const savedata::Outcome o = savedata::RunNow(LoadOf(2816));
      const std::map<std::string, Bytes> after = Snapshot(Folder());
      if (o.result == 0 && o.data == newData) {
        sawNew = true;
        EXPECT_EQ(ReadFile(Folder() / "ICON0.PNG"), save.files[0]) << "the new data came with its icons";
        EXPECT_EQ(ReadFile(Folder() / "PIC1.PNG"), save.files[2]);
      } else if (c.existing) {
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.data, oldData) << "byte-identical old data";
        sawOld = true;
        // When the old data loads, an icon may still be from either save, so each is compared with
        // both. ICON0.PNG is files[0] and PIC1.PNG is files[2].
        for (const char* f : {"ICON0.PNG", "PIC1.PNG"}) {
          const Bytes now = ReadFile(Folder() / f);
          EXPECT_TRUE(now == before.at(f) || now == ReadFile(Folder() / f)) << f;
          const size_t i = std::string(f) == "ICON0.PNG" ? 0 : 2;
          EXPECT_TRUE(now == before.at(f) || now == save.files[i]) << f << " is old or new";
        }
      } else {
        EXPECT_EQ(o.result, static_cast<int32_t>(savedata::kErrLoadNoData)) << "no save, or the new one";
        // A first save killed before it took effect must not leave an empty folder behind either.
        EXPECT_FALSE(fs::exists(Folder()));
        sawOld = true;
      }
    }
    // Guards the loop itself: if the outcome were the same at each step, the kills would not have
    // straddled the moment the new save takes over.
    EXPECT_TRUE(sawOld && sawNew) << "the kills fall before and after the switch";
    fs::remove_all(pristine);
  }
}

TEST_F(SaveDataTest, AKillAtEveryStepOfADeleteLeavesTheWholeFolderOrNothing) {
  const Bytes data = Pattern(2816, 9);
  ASSERT_EQ(savedata::RunNow(SaveOf(data)).result, 0);
  // The delete asks which save and whether to go on. Without these answers the counting run could
  // stop at the question and give too few steps.
  savedata::ScriptedResponder yes("pick:3,yes");
  savedata::SetResponder(&yes);
  const int steps = CountSteps(DeleteOf("3"));
  savedata::SetResponder(nullptr);
  ASSERT_GT(steps, 2);
  const std::map<std::string, Bytes> before = Snapshot(Folder());
  const fs::path pristine = root_.string() + "-pristine";
  fs::remove_all(pristine);
  fs::copy(root_, pristine, fs::copy_options::recursive);
  for (int step = 1; step <= steps; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    fs::remove_all(root_);
    fs::copy(pristine, root_, fs::copy_options::recursive);
    // The responder is handed over by address and lives on this block's stack, so it is withdrawn
    // after the kill, before the block ends.
    savedata::ScriptedResponder answers("pick:3,yes");
    savedata::SetResponder(&answers);
    ASSERT_TRUE(KilledAt(step, DeleteOf("3")));
    savedata::SetResponder(nullptr);
    savedata::Recover();
    EXPECT_FALSE(HasTemporaries(root_));
    // Two outcomes are allowed: the folder byte for byte as it was, or no folder and a load that
    // finds no data.
    if (fs::exists(Folder())) {
      EXPECT_EQ(Snapshot(Folder()), before) << "the whole folder";
    } else {
      EXPECT_EQ(savedata::RunNow(LoadOf(2816)).result, static_cast<int32_t>(savedata::kErrLoadNoData));
    }
  }
  fs::remove_all(pristine);
}

TEST_F(SaveDataTest, DamagedDataLoadsThePreviousGeneration) {
  const Bytes older = Pattern(2816, 1), current = Pattern(2816, 50);
  enum Damage { kTruncate, kFlip, kZeros, kDelete, kNone };
  struct Case {
    const char* name;
    Damage data, prev;
    int32_t result;
    const Bytes* loaded;
  } cases[] = {
      {"truncated", kTruncate, kNone, 0, &older},
      {"one byte flipped", kFlip, kNone, 0, &older},
      {"zeros", kZeros, kNone, 0, &older},
      {"deleted", kDelete, kNone, 0, &older},
      {"both damaged", kFlip, kTruncate, static_cast<int32_t>(savedata::kErrLoadBroken), nullptr},
      {"both flipped", kZeros, kFlip, static_cast<int32_t>(savedata::kErrLoadBroken), nullptr},
      {"undamaged", kNone, kNone, 0, &current},
  };
  // Rewrites one generation in place, behind the service's back. Truncation halves 2816 bytes to
  // 1408, while a flip and zeros keep the size, so that those two can be noticed only by content.
  // The flip needs a file of more than 100 bytes.
  auto damage = [](const fs::path& p, Damage d) {
    Bytes b = ReadFile(p);
    if (d == kNone) return;
    if (d == kDelete) return (void)fs::remove(p);
    if (d == kTruncate) b.resize(b.size() / 2);
    if (d == kFlip) b[100] ^= 0x10;
    if (d == kZeros) std::fill(b.begin(), b.end(), 0);
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "PSP");
    // Two saves are needed: the second moves the first one's data to DATA.BIN.prev, the generation
    // a load falls back to.
    ASSERT_EQ(savedata::RunNow(SaveOf(older)).result, 0);
    ASSERT_EQ(savedata::RunNow(SaveOf(current)).result, 0);
    damage(Folder() / "DATA.BIN", c.data);
    damage(Folder() / "DATA.BIN.prev", c.prev);
    // Emptied after the saves, so the size checked below counts lines of the load alone.
    savedata::ServiceLog().clear();
    const savedata::Outcome o = savedata::RunNow(LoadOf(2816));
    EXPECT_EQ(o.result, c.result);
    if (c.loaded) {
      EXPECT_EQ(o.data, *c.loaded);
      EXPECT_EQ(o.previous, c.loaded == &older);
      // The title must belong to the generation that was loaded: "Title 1" after a fallback,
      // "Title 50" otherwise.
      EXPECT_EQ(o.texts.title, "Title " + std::to_string((*c.loaded)[0]));
      // A fallback is reported with one line; an intact load says nothing.
      EXPECT_EQ(savedata::ServiceLog().size(), c.loaded == &older ? 1u : 0u);
    } else {
      EXPECT_TRUE(o.data.empty()) << "nothing reaches the caller";
    }
  }
}

TEST_F(SaveDataTest, TheGameCheckAndTheSizeDecideToo) {
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 1))).result, 0);
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 2))).result, 0);
  savedata::Request load = LoadOf(2816);
  // The current save starts with 2 and fails this check though its bytes are intact, so the load
  // must go back to the older one, which starts with 1.
  load.verify = [](const uint8_t* b, size_t) { return b[0] == 1; };  // only the older passes
  savedata::Outcome o = savedata::RunNow(load);
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.previous);
  // Both generations hold 2816 bytes, so neither can serve a request for 2000.
  EXPECT_EQ(savedata::RunNow(LoadOf(2000)).result, static_cast<int32_t>(savedata::kErrLoadBroken));
  EXPECT_EQ(savedata::RunNow(LoadOf(2816, "4")).result, static_cast<int32_t>(savedata::kErrLoadNoData));
}

TEST_F(SaveDataTest, AFullDiskOrAFailedWriteAtEachStepChangesNothing) {
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 1))).result, 0);
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 2))).result, 0);
  const std::map<std::string, Bytes> before = Snapshot(root_);
  const savedata::Request save = SaveOf(Pattern(2816, 3));
  const int steps = CountSteps(save);
  const fs::path pristine = root_.string() + "-pristine";
  fs::remove_all(pristine);
  fs::copy(root_, pristine, fs::copy_options::recursive);
  int unchanged = 0;
  for (int step = 1; step <= steps; ++step) {
    for (savedata::Fault fault : {savedata::Fault::kNoSpace, savedata::Fault::kIo}) {
      SCOPED_TRACE("step " + std::to_string(step));
      // The last step flushes a folder that holds the new save already: the
      // save took effect, with one line about the flush.
      const bool tookEffect = step == steps;
      // Set for the one save and cleared straight after it, so the load that follows runs without
      // a fault.
      savedata::SetFailpoint(step, fault);
      savedata::ServiceLog().clear();
      const savedata::Outcome o = savedata::RunNow(save);
      savedata::SetFailpoint(0, savedata::Fault::kNone);
      EXPECT_EQ(o.result, tookEffect ? 0
                                     : static_cast<int32_t>(fault == savedata::Fault::kNoSpace
                                                                ? savedata::kErrSaveNoSpace
                                                                : savedata::kErrSaveAccess));
      ASSERT_EQ(savedata::ServiceLog().size(), tookEffect ? 1u : 0u);
      if (tookEffect) {
        EXPECT_NE(savedata::ServiceLog()[0].find("flushing its folder failed"), std::string::npos);
      }
      EXPECT_FALSE(HasTemporaries(root_));
      // An untouched tree needs no restoring and goes straight to the next fault. The count must
      // reach 24: 3 steps for each of 4 temporaries, with 2 faults apiece.
      if (Snapshot(root_) == before) {
        ++unchanged;
        continue;
      }
      // Past the last write only renames and the folder's flushes remain: the
      // old save loads, or the new one where the save said it took effect.
      const savedata::Outcome l = savedata::RunNow(LoadOf(2816));
      EXPECT_EQ(l.result, 0);
      // Seed 2 is the save from before the loop and seed 3 the one being tried, so the data loaded
      // must agree with the result that was reported.
      EXPECT_EQ(l.data, Pattern(2816, tookEffect ? 3 : 2));
      fs::remove_all(root_);
      fs::copy(pristine, root_, fs::copy_options::recursive);
    }
  }
  // The open, write and fsync of each of the four temporaries come first.
  EXPECT_GE(unchanged, 2 * 12) << "every write step leaves the folder byte-identical";
  fs::remove_all(pristine);
}

// Runs of up to three failed saves, each killed, out of space or failing with
// an I/O error at any of its steps, one after another. The folders such runs
// can reach are explored one by one (a folder is a state: what a save does
// depends on nothing else), so every pair and triple of steps is covered.
// After each failure every file of the folder, the host file included, is
// the one before that save or the one the save writes when it succeeds, and
// a whole save loads: the one before, or the new one where the save said it
// took effect (or was killed after it did).
TEST_F(SaveDataTest, RunsOfFailedSavesLeaveEveryFileOldOrNewAndASaveThatLoads) {
  // Thousands of flushed saves: in memory where the machine has a tmpfs.
  if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
    // The first folder is removed before root_ is pointed elsewhere, since TearDown will only know
    // the new place. The process id keeps test processes that run side by side apart.
    fs::remove_all(root_);
    root_ = fs::path("/dev/shm") / ("ms-save-" + std::to_string(::getpid()));
    hostfs::SetMsRoot(root_.string());
  }
  using Files = std::map<std::string, Bytes>;
  const fs::path states = root_.string() + "-states";
  int made = 0;
  struct State {
    fs::path copy;
    Bytes loads;  // the save that loads from it
  };
  // Copies the present folder under the next number. The counter keeps running when the states are
  // cleared for the second round, so a name is not used twice.
  auto keep = [&] {
    const fs::path copy = states / std::to_string(made++);
    fs::copy(root_, copy, fs::copy_options::recursive);
    return copy;
  };
  auto restore = [&](const fs::path& copy) {
    fs::remove_all(root_);
    fs::copy(copy, root_, fs::copy_options::recursive);
  };
  const savedata::Fault faults[] = {savedata::Fault::kKill, savedata::Fault::kNoSpace, savedata::Fault::kIo};
  // With one earlier save there is no previous generation yet; with two there is one, so the
  // failures also meet a folder that already holds a fallback.
  for (int earlier : {1, 2}) {
    SCOPED_TRACE(std::to_string(earlier) + " save(s) before the run");
    fs::remove_all(root_);
    fs::remove_all(states);
    fs::create_directories(root_);
    fs::create_directories(states);
    for (int i = 0; i < earlier; ++i) ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, static_cast<uint8_t>(i + 1)))).result, 0);
    std::vector<State> frontier = {{keep(), Pattern(2816, static_cast<uint8_t>(earlier))}};
    // Folders already met, by content. Many failures end in the same folder, and following it once
    // is enough, which keeps the search finite and small.
    std::set<Files> seen = {Snapshot(Folder())};
    for (int depth = 0; depth < 3 && !frontier.empty(); ++depth) {
      // Seeds 40, 41 and 42 differ from the 1 and 2 of the earlier saves, so a file's bytes tell
      // which save wrote it.
      const savedata::Request save = SaveOf(Pattern(2816, static_cast<uint8_t>(40 + depth)));
      std::vector<State> next;
      for (const State& from : frontier) {
        restore(from.copy);
        const Files before = Snapshot(Folder());
        // One undisturbed save from this state comes first. It gives the number of steps to fail
        // and, in `saved`, the files a success would leave; both hold for this state only, so they
        // are taken anew for each.
        ASSERT_EQ(savedata::RunNow(save).result, 0);
        const int steps = savedata::LastStepCount();
        const Files saved = Snapshot(Folder());
        for (int step = 1; step <= steps; ++step) {
          for (savedata::Fault fault : faults) {
            SCOPED_TRACE("failure " + std::to_string(depth + 1) + " at step " + std::to_string(step) + " of " +
                         std::to_string(steps) + (fault == savedata::Fault::kKill ? ", killed" : ", refused"));
            restore(from.copy);
            int32_t result = 0;
            // A kill needs a child to die in and a Recover afterwards. A refused save runs in this
            // process and must tidy up by itself, so no Recover follows it.
            if (fault == savedata::Fault::kKill) {
              ASSERT_TRUE(KilledAt(step, save));
              savedata::Recover();
            } else {
              savedata::SetFailpoint(step, fault);
              result = savedata::RunNow(save).result;
            }
            EXPECT_FALSE(HasTemporaries(root_));
            const Files after = Snapshot(Folder());
            // The union of names from the three snapshots, so a file that vanished or appeared is
            // checked as well as one that changed.
            std::set<std::string> names;
            for (const Files* f : {&before, &after, &saved})
              for (const auto& [name, bytes] : *f) names.insert(name);
            // Gives no value for a missing file, which keeps it distinct from an empty one; two
            // missing files compare equal.
            auto at = [](const Files& f, const std::string& name) {
              auto it = f.find(name);
              return it == f.end() ? std::optional<Bytes>() : std::optional<Bytes>(it->second);
            };
            for (const std::string& name : names)
              EXPECT_TRUE(at(after, name) == at(before, name) || at(after, name) == at(saved, name))
                  << name << " is neither the old file nor the new one";
            const savedata::Outcome o = savedata::RunNow(LoadOf(2816));
            ASSERT_EQ(o.result, 0);
            if (fault != savedata::Fault::kKill)
              EXPECT_EQ(o.data, result == 0 ? save.data : from.loads) << "the load agrees with the save's result";
            else
              EXPECT_TRUE(o.data == from.loads || o.data == save.data);
            // A folder not met before is copied and followed in the next round, together with the
            // data that loads from it, which becomes the old save there.
            if (seen.insert(after).second) next.push_back({keep(), o.data});
          }
        }
      }
      frontier = std::move(next);
    }
  }
  fs::remove_all(states);
}

// A save folder holds regular files only: a FIFO in a file's place is refused
// at once, before anything opens it, as an access error with one line naming
// it. Links may lead anywhere inside ms0:, never out, as on host0:; what lies
// outside is neither read nor written.
TEST_F(SaveDataTest, FifosAndLinksOutOfTheMemoryStickAreRefusedWithOneLine) {
  enum Kind { kFifo, kLinkOut, kLinkInside };
  const int32_t saveAccess = static_cast<int32_t>(savedata::kErrSaveAccess);
  const int32_t loadAccess = static_cast<int32_t>(savedata::kErrLoadAccess);
  const std::string folder = "PSP/SAVEDATA/QTUA527323";
  struct Case {
    std::string entry;  // below the ms0: folder
    Kind kind;
    bool save;  // else a load
    int32_t result;
  } cases[] = {
      {folder + "/VOSKSAVE.TXT", kFifo, true, saveAccess},
      {folder + "/VOSKSAVE.TXT", kFifo, false, loadAccess},
      {folder + "/DATA.BIN", kFifo, false, loadAccess},
      {folder + "/DATA.BIN.prev", kFifo, true, saveAccess},
      {folder + "/ICON0.PNG", kFifo, false, loadAccess},
      {folder + "/DATA.BIN", kLinkOut, false, loadAccess},
      {folder + "/ICON0.PNG", kLinkOut, false, loadAccess},
      {folder + "/DATA.BIN", kLinkOut, true, saveAccess},
      {folder, kLinkOut, true, saveAccess},
      {folder, kLinkOut, false, loadAccess},
      {"PSP", kLinkOut, true, saveAccess},
      {folder, kLinkInside, false, 0},
      {folder + "/ICON0.PNG", kLinkInside, false, 0},
  };
  const fs::path outside = root_.string() + "-outside";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + (c.kind == kFifo ? " a FIFO" : c.kind == kLinkOut ? " a link out" : " a link inside") +
                 (c.save ? ", save" : ", load"));
    fs::remove_all(root_);
    fs::remove_all(outside);
    fs::create_directories(root_);
    fs::create_directories(outside);
    // Save 4 is what the inside links lead to. Save 3 is written twice so that both DATA.BIN and
    // DATA.BIN.prev exist to be replaced.
    ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 4), "4")).result, 0);
    ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 1))).result, 0);
    ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 2))).result, 0);
    const fs::path at = root_ / c.entry;
    if (c.kind == kFifo) {
      fs::remove(at);
      ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
    } else if (c.kind == kLinkOut) {
      // What lies outside would load: only the rule refuses it.
      fs::rename(at, outside / "target");
      fs::create_symlink(outside / "target", at);
    } else {
      fs::remove_all(at);
      // Link targets are relative to the folder the link lies in: beside QTUA527324 for the folder
      // itself, one level further down for the icon.
      fs::create_symlink(c.entry == folder ? fs::path("QTUA527324") : fs::path("../QTUA527324/ICON0.PNG"), at);
    }
    // Taken after the move, so it includes the moved target and would show a save written through
    // the link.
    const std::map<std::string, Bytes> outsideBefore = Snapshot(outside);
    savedata::ServiceLog().clear();
    const savedata::Outcome o = savedata::RunNow(c.save ? SaveOf(Pattern(2816, 9)) : LoadOf(2816));
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(Snapshot(outside), outsideBefore) << "nothing outside ms0: changes";
    if (c.result != 0) {
      ASSERT_EQ(savedata::ServiceLog().size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this tests that the
      // line begins with this text and names the entry itself, for example PSP and not a folder
      // below it.
      EXPECT_EQ(savedata::ServiceLog()[0].rfind("cannot use ms0:/" + c.entry, 0), 0u) << savedata::ServiceLog()[0];
      EXPECT_TRUE(o.data.empty());
    } else if (c.entry == folder) {
      // The data is seeded with 4, though save 3 was asked for.
      EXPECT_EQ(o.data, Pattern(2816, 4)) << "the save the link leads to";
    } else {
      EXPECT_EQ(o.files[0], Pattern(300, 4)) << "the icon the link leads to";
    }
  }
  fs::remove_all(outside);
}

// Without a folder set, the first save makes the default one, each folder it
// makes private, and says once where saves go; before that the memory stick
// is in and holds no data. A folder that was set is never made.
TEST_F(SaveDataTest, TheFirstSaveMakesTheDefaultFolder) {
  const fs::path xdg = root_ / "data";
  ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  // An empty root means no folder is set; the default then lies below XDG_DATA_HOME, which points
  // into the test's own tree.
  hostfs::SetMsRoot("");
  uint32_t word = 0;
  EXPECT_EQ(hostfs::Devctl("mscmhc0:", hostfs::kDevctlMsInserted, &word, 4), 0);
  EXPECT_EQ(word, 1u) << "the stick is in before its folder is made";
  EXPECT_EQ(savedata::RunNow(LoadOf(2816)).result, static_cast<int32_t>(savedata::kErrLoadNoData));
  EXPECT_FALSE(fs::exists(xdg)) << "a load makes nothing";
  ::testing::internal::CaptureStderr();
  // Two saves fall within one capture, so that a repeated message would be seen.
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 7))).result, 0);
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 8))).result, 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const std::string line = "saves go to " + (xdg / "vosk/ms0").string();
  EXPECT_NE(said.find(line), std::string::npos) << said;
  // The first and the last match are the same place, so the line occurs once.
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said once";
  for (const fs::path& made : {xdg, xdg / "vosk", xdg / "vosk/ms0"})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  EXPECT_EQ(savedata::RunNow(LoadOf(2816)).data, Pattern(2816, 8));
  // A set folder that does not exist counts as no memory stick, unlike the default folder, which a
  // save may make.
  hostfs::SetMsRoot((root_ / "absent").string());
  EXPECT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 9))).result, static_cast<int32_t>(savedata::kErrSaveNoStick));
  EXPECT_FALSE(fs::exists(root_ / "absent"));
  ::unsetenv("XDG_DATA_HOME");
}

TEST_F(SaveDataTest, TheFolderStatusChangesWithEverySave) {
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 1))).result, 0);
  savedata::FolderStatus a, b, c;
  ASSERT_TRUE(savedata::GetFolderStatus("ms0:/PSP/SAVEDATA/QTUA527323", &a));
  // A second look with no save in between must give the same times, so reading the status does not
  // change it.
  ASSERT_TRUE(savedata::GetFolderStatus("ms0:/PSP/SAVEDATA/QTUA527323", &b));
  EXPECT_EQ(std::memcmp(&a.modified, &b.modified, sizeof a.modified), 0);
  EXPECT_EQ(std::memcmp(&a.created, &b.created, sizeof a.created), 0);
  // Leaves time for the file clock to move on; two saves within one tick could carry the same
  // time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 2))).result, 0);
  ASSERT_TRUE(savedata::GetFolderStatus("ms0:/PSP/SAVEDATA/QTUA527323", &c));
  EXPECT_NE(std::memcmp(&a.modified, &c.modified, sizeof a.modified), 0);
  EXPECT_EQ(std::memcmp(&a.created, &c.created, sizeof a.created), 0) << "created stays with the folder";
  // No save was made in slot 2, and the path below climbs out of ms0:, so both are turned down.
  EXPECT_FALSE(savedata::GetFolderStatus("ms0:/PSP/SAVEDATA/QTUA527322", &c));
  EXPECT_FALSE(savedata::GetFolderStatus("ms0:/../x", &c));
}

TEST_F(SaveDataTest, TheListModesAskTheResponder) {
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 1), "1")).result, 0);
  ASSERT_EQ(savedata::RunNow(SaveOf(Pattern(2816, 3), "3")).result, 0);
  // One request serves loads and saves: dataSize is what a load asks for, and the data seeded with
  // 77 is what a save would write. Five names are offered, of which 1 and 3 exist.
  auto list = [](int32_t mode) {
    savedata::Request r;
    r.mode = mode;
    r.gameName = "QTUA52732";
    r.saveNames = {"0", "1", "2", "3", "4"};
    r.dataSize = 2816;
    r.data = Pattern(2816, 77);
    return r;
  };
  struct Case {
    const char* name;
    int32_t mode;
    const char* answers;
    int32_t result;
    const char* saveName;
  } cases[] = {
      {"list load picks 3", savedata::kListLoad, "pick:3", 0, "3"},
      {"list load of a missing save", savedata::kListLoad, "pick:2", savedata::kResultCancel, ""},
      {"list load cancelled", savedata::kListLoad, "cancel", savedata::kResultCancel, ""},
      {"list save into a new slot", savedata::kListSave, "pick:4", 0, "4"},
      {"list save over a save, no", savedata::kListSave, "pick:1,no", savedata::kResultBack, ""},
      {"list save over a save, yes", savedata::kListSave, "pick:1,yes", 0, "1"},
      {"no answers cancel", savedata::kListSave, "", savedata::kResultCancel, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    savedata::ScriptedResponder answers(c.answers);
    ASSERT_TRUE(answers.Valid());
    savedata::SetResponder(&answers);
    const savedata::Outcome o = savedata::RunNow(list(c.mode));
    EXPECT_EQ(o.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(o.saveName, c.saveName);
    }
    // Slot 3 is the one load in the table that succeeds, hence seed 3.
    if (c.result == 0 && c.mode == savedata::kListLoad) {
      EXPECT_EQ(o.data, Pattern(2816, 3));
    }
  }
  savedata::SetResponder(nullptr);
  // Slot 1 began with seed 1 and was offered for overwriting twice, first refused and then
  // confirmed; 77 shows that the confirmed save was written.
  EXPECT_EQ(ReadFile(Folder("1") / "DATA.BIN"), Pattern(2816, 77));
  // A script is checked when it is made: a pick that would be a path and an unknown word both make
  // it invalid.
  EXPECT_FALSE(savedata::ScriptedResponder("pick:../x").Valid());
  EXPECT_FALSE(savedata::ScriptedResponder("maybe").Valid());
}

TEST_F(SaveDataTest, TheStatusMachineRunsTheDiskWorkOffTheCallingThread) {
  // The worker holds at its third step until released: frames that waited
  // on the disk would never come back.
  savedata::SetFailpoint(3, savedata::Fault::kHang);
  savedata::SaveDialog dialog;
  ASSERT_EQ(dialog.InitStart(SaveOf(Pattern(2816, 5))), 0);
  EXPECT_NE(dialog.InitStart(SaveOf(Pattern(2816, 5))), 0) << "one operation at a time";
  std::vector<int> seen;
  int frames = 0;
  for (int s = dialog.GetStatus(); s != 0; s = dialog.GetStatus(), ++frames) {
    // Notes a status only when it changes, so many frames spent in 2 leave a single entry.
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    // Frame 30 is reached while the worker still hangs, which proves the status calls do not wait
    // for it. Clearing the failpoint releases the worker and lets the save finish.
    if (frames == 30) {
      EXPECT_EQ(s, 2) << "frames kept stepping while the save ran";
      savedata::SetFailpoint(0, savedata::Fault::kNone);
    }
    // The caller drives the dialog: Update while it runs (2), ShutdownStart once it has finished
    // (3). Status 4 follows, and 0 ends the loop.
    if (s == 2) dialog.Update();
    if (s == 3) dialog.ShutdownStart();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(frames, 30);
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
  // The outcome is fetched after the status is back at 0, so it outlives the dialog's run.
  EXPECT_EQ(dialog.TakeOutcome().result, 0);
}

TEST_F(SaveDataTest, BadRequestsAreRefusedAsParameterErrors) {
  savedata::Request r = SaveOf(Pattern(16, 1));
  // Names become parts of a folder path, so separators in the save name or the game name are
  // refused before anything is made on disk.
  r.saveName = "../../etc";
  EXPECT_EQ(savedata::RunNow(r).result, static_cast<int32_t>(savedata::kErrSaveParam));
  r = LoadOf(16);
  r.gameName = "QT/UA";
  EXPECT_EQ(savedata::RunNow(r).result, static_cast<int32_t>(savedata::kErrLoadParam));
  EXPECT_FALSE(fs::exists(root_ / "PSP"));
}

TEST_F(SaveDataTest, TheLoadedIconsKeepTheirBufferSizes) {
  savedata::Request save = SaveOf(Pattern(2816, 1));
  // 999 bytes more than the buffer holds; the load must cut the icon to the buffer's size, while
  // the 500-byte files[2] comes back whole.
  save.files[0] = Pattern(savedata::kFileBufferSizes[0] + 999, 4);
  ASSERT_EQ(savedata::RunNow(save).result, 0);
  const savedata::Outcome o = savedata::RunNow(LoadOf(2816));
  EXPECT_EQ(o.files[0].size(), savedata::kFileBufferSizes[0]);
  EXPECT_EQ(o.files[2], save.files[2]);
}

TEST(SaveDataHostFile, AHandLaidFileReadsAndBadOnesAreRefused) {
  // Texts are percent-escaped, so %20 is a space and %25 the percent sign itself, and an empty
  // text still has its line.
  const std::string text =
      "vosk-save 1\n"
      "created 1700000000 123456\n"
      "parental 5\n"
      "current 0a0b0c0d 2816\n"
      "current-title Chapter%201\n"
      "current-savedata-title Saved%25\n"
      "current-detail \n"
      "previous none\n";
  savedata::HostFile f;
  ASSERT_TRUE(savedata::ParseHostFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &f));
  EXPECT_EQ(f.createdSec, 1700000000);
  EXPECT_EQ(f.createdUsec, 123456);
  EXPECT_EQ(f.parentalLevel, 5);
  EXPECT_TRUE(f.current.present);
  EXPECT_EQ(f.current.crc, 0x0a0b0c0du);
  EXPECT_EQ(f.current.size, 2816u);
  EXPECT_EQ(f.current.texts.title, "Chapter 1");
  EXPECT_EQ(f.current.texts.savedataTitle, "Saved%");
  EXPECT_FALSE(f.previous.present);
  EXPECT_EQ(savedata::FormatHostFile(f), text) << "the writer lays it out the same";
  // Besides the noted rows: an unknown version, an escape with one digit, an unknown key, and
  // 1000000 microseconds, one past the highest value of 999999.
  for (const std::string& bad : {
           std::string("vosk-save 2\ncreated 1 0\ncurrent none\n"),
           std::string("vosk-save 1\ncreated 1 0\ncurrent none"),         // torn: no last line end
           std::string("vosk-save 1\ncreated 1 0\n"),                     // no current generation
           std::string("vosk-save 1\ncreated 1 0\ncurrent 0a0b0c0 1\n"),  // short crc
           std::string("vosk-save 1\ncreated 1 0\ncurrent none\ncurrent-title %4\n"),
           std::string("vosk-save 1\ncreated 1 0\ncurrent none\nother x\n"),
           std::string("vosk-save 1\ncreated 1 1000000\ncurrent none\n"),
       }) {
    EXPECT_FALSE(savedata::ParseHostFile(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &f)) << bad;
  }
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  // The standard check value of CRC-32 for the digits 1 to 9, so the stored sums are the common
  // kind that other tools can compute.
  EXPECT_EQ(savedata::Crc32(check, sizeof check), 0xCBF43926u);
}

TEST(SaveDataMsgDialog, TheButtonsComeFromTheResponderOrThePreselection) {
  struct Case {
    const char* answers;
    uint32_t options;
    int32_t button;
  } cases[] = {{"", 1, 1}, {"", 272, 2}, {"yes", 272, 1}, {"no", 272, 2}, {"back", 1, 3}};
  // Without an answer the options decide: 1 ends with button 1 and 272 with button 2. An answer
  // overrides that, so "yes" gives 1 even with 272, and "back" gives 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    savedata::ScriptedResponder answers(c.answers);
    savedata::SetResponder(&answers);
    savedata::MsgDialog d;
    ASSERT_EQ(d.InitStart(1, 0, std::string(600, 'x'), c.options), 0);
    // The text is cut to 512 characters rather than refused.
    EXPECT_EQ(d.Text().size(), 512u);
    EXPECT_NE(d.InitStart(1, 0, "again", c.options), 0);
    EXPECT_EQ(d.GetStatus(), 2);
    d.Update();
    EXPECT_EQ(d.GetStatus(), 3);
    d.ShutdownStart();
    // Reading the status moves it on: 4 is reported once and the next call gives 0, so an extra
    // GetStatus here would break the line below. The button can still be read afterwards.
    EXPECT_EQ(d.GetStatus(), 4);
    EXPECT_EQ(d.GetStatus(), 0);
    EXPECT_EQ(d.Button(), c.button);
  }
  savedata::SetResponder(nullptr);
}

}  // namespace
