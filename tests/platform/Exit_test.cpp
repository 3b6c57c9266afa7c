// Leaving the program: SIGINT, SIGTERM, SIGHUP and the window's close button raise the
// exit callback on the thread that registered it, at its next callback check.
#include "platform/Exit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Raises real signals and the window's close request in the test process and follows them to the
// exit callback. A raise is only noted; OnExit runs when the registering thread calls
// CheckCallbacks, and writes its count and thread into the fixture's Seen. Cases that end the
// process run inside EXPECT_EXIT, in a child, and are judged by exit code and stderr.
struct Seen {
  int runs = 0;
  threads::ThreadId thread = 0;
};

int OnExit(int, uint32_t, void* common) {
  auto* s = static_cast<Seen*>(common);
  s->runs++;
  s->thread = threads::CurrentThread();
  return 0;
}

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cb_ = threads::CreateCallback("voskExit", OnExit, &seen_);
    ASSERT_EQ(hostexit::RegisterExitCallback(cb_), 0);
  }
  void TearDown() override {
    // Unregistered before it is deleted, so the exit service is not left with the id of a dead
    // callback.
    hostexit::UnregisterExitCallback();
    threads::DeleteCallback(cb_);
  }

  Seen seen_;
  threads::CallbackId cb_ = 0;
};

TEST_F(ExitTest, SignalsAndTheWindowRaiseTheCallbackOnceAtTheNextCheck) {
  const struct {
    const char* name;
    void (*raise)();
  } cases[] = {
      {"SIGINT", [] { std::raise(SIGINT); }},
      {"SIGTERM", [] { std::raise(SIGTERM); }},
      {"SIGTERM from another thread", [] { std::thread([] { std::raise(SIGTERM); }).join(); }},
      {"window close", hostexit::RaiseExit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared in place: the callback holds the address of seen_ from SetUp.
    seen_ = {};
    c.raise();
    EXPECT_EQ(seen_.runs, 0) << "the handler itself runs nothing";
    std::thread([] { threads::CheckCallbacks(); }).join();
    EXPECT_EQ(seen_.runs, 0) << "another thread's check does not run it";
    threads::CheckCallbacks();
    EXPECT_EQ(seen_.runs, 1);
    EXPECT_EQ(seen_.thread, threads::CurrentThread());
    threads::CheckCallbacks();
    EXPECT_EQ(seen_.runs, 1) << "one signal, one run";
  }
}

TEST_F(ExitTest, ASignalBeforeRegistrationWaitsForTheCallback) {
  // Undoes the registration made in SetUp, so the signal finds no callback.
  hostexit::UnregisterExitCallback();
  std::raise(SIGTERM);
  threads::CheckCallbacks();
  EXPECT_EQ(seen_.runs, 0);
  ASSERT_EQ(hostexit::RegisterExitCallback(cb_), 0);
  threads::CheckCallbacks();
  EXPECT_EQ(seen_.runs, 1) << "the signal is kept, not lost";
  EXPECT_LT(hostexit::RegisterExitCallback(0), 0);
}

// The process really ends in these, so each runs in a child of its own.
TEST_F(ExitTest, ExitGameRunsTheTearDownAndEndsWithTheSignalsCode) {
  // A signal's code is 128 plus its number: SIGINT 2 gives 130, SIGTERM 15 gives 143, SIGHUP 1
  // gives 129. Closing the window is no signal and ends with 0.
  const struct {
    const char* name;
    void (*raise)();
    int status;
  } cases[] = {
      {"SIGINT", [] { std::raise(SIGINT); }, 130},
      {"SIGTERM", [] { std::raise(SIGTERM); }, 143},
      {"SIGHUP", [] { std::raise(SIGHUP); }, 129},
      {"window close", hostexit::RaiseExit, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          hostexit::SetExitTearDown([] { std::fprintf(stderr, "torn down\n"); });
          c.raise();
          threads::CheckCallbacks();
          const char* name = hostexit::ExitSignalName();
          std::fprintf(stderr, "signal %s\n", name ? name : "none");
          hostexit::ExitGame();
        },
        ::testing::ExitedWithCode(c.status), "torn down");
  }
}

TEST_F(ExitTest, ASecondSignalEndsAtOnce) {
  const struct {
    const char* name;
    void (*between)();
  } cases[] = {
      {"before the first reached the callback", [] {}},
      {"while the exit is under way", [] {
         threads::CheckCallbacks();
         hostexit::BeginExit();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 143 is the second signal's code; the first would give 130. The pattern "^$" wants an empty
    // stderr, so the last print must not be reached.
    EXPECT_EXIT(
        {
          std::raise(SIGINT);
          c.between();
          std::raise(SIGTERM);
          std::fprintf(stderr, "still running\n");
          std::exit(0);
        },
        ::testing::ExitedWithCode(143), "^$");
  }
}

TEST(ExitGame, HookRunsInsteadOfEndingTheProcess) {
  // Static, so that the lambda can reach it without a capture and still convert to a plain
  // function pointer.
  static int calls = 0;
  hostexit::SetExitGameHook([](int) { ++calls; });
  hostexit::ExitGame();
  hostexit::SetExitGameHook(nullptr);
  EXPECT_EQ(calls, 1);
  testing::internal::CaptureStdout();
  // Returns 0 and prints the path; the process goes on.
  EXPECT_EQ(hostexit::LoadExec("disc0:/PSP_GAME/USRDIR/BROWSER/pspBrowser.prx"), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("pspBrowser.prx"), std::string::npos);
}

}  // namespace
