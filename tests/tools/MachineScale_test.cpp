// The clock two games take counts the threads that compete with them: their
// state and nice value must be read from the right fields of /proc.
#include "tests/common/MachineScale.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

TEST(MachineScale, AThreadNamedLikeStatFieldsReadsAsRunningAtItsNice) {
  char old_name[16] = {};
  pthread_getname_np(pthread_self(), old_name, sizeof old_name);
  // A name with the spaces and parenthesis a naive split would take for fields.
  ASSERT_EQ(pthread_setname_np(pthread_self(), "a) S 1 2 (b) T"), 0);
  testutil::TaskStat self;
  const bool read = testutil::ReadTaskStat("/proc/thread-self/stat", self);
  pthread_setname_np(pthread_self(), old_name);
  ASSERT_TRUE(read);
  EXPECT_EQ(self.state, 'R');  // it runs while it reads itself
  EXPECT_EQ(self.nice, getpriority(PRIO_PROCESS, 0));
}

TEST(MachineScale, ABusyNicedProcessReadsAsRunningAtItsNice) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpriority(PRIO_PROCESS, 0, 19);
    volatile unsigned spin = 0;
    for (;;) spin = spin + 1;
  }
  const std::string stat = "/proc/" + std::to_string(child) + "/stat";
  testutil::TaskStat t;
  for (int i = 0; i < 500 && !(testutil::ReadTaskStat(stat, t) && t.nice == 19); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(t.state, 'R');
  EXPECT_EQ(t.nice, 19);
  EXPECT_GT(t.nice, getpriority(PRIO_PROCESS, 0));  // above ours: the clock's pick leaves it out
}

TEST(MachineScale, AMissingTaskReadsAsNothing) {
  testutil::TaskStat t;
  EXPECT_FALSE(testutil::ReadTaskStat("/proc/0/stat", t));
}

}  // namespace
