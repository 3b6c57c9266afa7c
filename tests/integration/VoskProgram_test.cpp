// The vosk program from the outside: --help, a headless run and a bad option.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Result {
  int status;
  std::string out;
};

Result RunVosk(const std::string& args) {
  std::string cmd = std::string(VOSK_BINARY) + " " + args + " 2>&1";
  Result r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(VoskProgram, HelpListsTheOptions) {
  Result r = RunVosk("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* opt : {"--help", "--frames", "--disc", "--host", "--ms", "--record", "--replay", "--ge-dump-at",
                          "--screenshot-at"})
    EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
}

TEST(VoskProgram, RunsThreeHundredFramesHeadlessAndReportsThem) {
  Result r = RunVosk("--frames 300");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("frames: 300 in "), std::string::npos) << r.out;
}

TEST(VoskProgram, BadOptionsFailWithAMessage) {
  for (const char* args : {"--bogus", "--frames", "--frames x", "--frames 0", "--ge-dump-at 3"}) {
    Result r = RunVosk(args);
    EXPECT_NE(r.status, 0) << args;
    EXPECT_NE(r.out.find("vosk: "), std::string::npos) << args << ": " << r.out;
  }
}

}  // namespace
