// Games and tool runs from outside, as separate processes: a private folder
// that is also their data folder, a block of loopback ports no other test
// process takes, and shell scripts run in the folder. The folder, with the
// scripts, traces and outputs, stays when the test fails.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/MachineScale.h"
#include "tests/common/PortBlock.h"

class GamesFolder : public ::testing::Test {
 protected:
  // folder: the name under the system's temporary folder; what: the test's
  // name in the line that says where the logs are kept.
  GamesFolder(const std::string& folder, std::string what) : what_(std::move(what)) {
    dir_ = std::filesystem::temp_directory_path() / (folder + "-" + std::to_string(getpid()));
  }
  void SetUp() override {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    port_ = testutil::ReservePortBlock();
  }
  void TearDown() override {
    if (HasFailure())
      std::fprintf(stderr, "%s: logs kept in %s\n", what_.c_str(), dir_.string().c_str());
    else
      std::filesystem::remove_all(dir_);
  }

  // Runs a shell script in the folder with XDG_DATA_HOME inside it: $T the
  // tool, $V the game, $B the first port, $L how many times an idle
  // machine's time a hung game is given, and $S the clock speed two games
  // over loopback take on this machine.
  int Sh(const std::string& script) {
    const std::string cmd = "cd '" + dir_.string() + "' && XDG_DATA_HOME='" + dir_.string() +
                            "' T='" VOSKTOOL_PATH "' V='" VOSK_BINARY "' B=" + std::to_string(port_) +
                             " L=" + std::to_string(testutil::MachineTimeScale()) +
                            " S=" + std::to_string(testutil::MachineClockSpeed()) + " sh -c '" + script + "'";
    return std::system(cmd.c_str());
  }
  // Shell: the joiner starts once the creator's trace shows its group
  // hosted (or the creator, $P, is gone), so its one scan cannot miss the
  // group however the two starts fall on a busy machine.
  static std::string AfterHosting(const std::string& trace) {
    return "until grep -qsx \"[0-9]* adhoc session=MATCHING\" " + trace +
           " || ! kill -0 $P 2>/dev/null; do sleep 0.05; done; ";
  }
  // Shell: the game `run` as instance 1, the creator, and once it hosts as
  // instance 2, each with its pad script and its adhoc trace (a.script,
  // a.trace, a.out; b.*), their exit codes left in a.rc and b.rc.
  static std::string BothGames(const std::string& run) {
    return run + " --instance 1 --pad-script a.script --trace adhoc a.trace > a.out 2>&1 & P=$!; " +
           AfterHosting("a.trace") + run +
           " --instance 2 --pad-script b.script --trace adhoc b.trace > b.out 2>&1; echo $? > b.rc; wait $P; "
           "echo $? > a.rc";
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_;
  int port_ = 0;

 private:
  std::string what_;
};
