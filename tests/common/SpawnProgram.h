// Starts a built program as a child process with its output in files, for
// tests that signal it while it runs or must not wait for it for ever.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testutil {

struct Ended {
  int status = -1;     // exit code; -1 when it did not exit by itself
  int signal = 0;      // the signal that killed it, if one did
  bool hung = false;   // still running at the deadline, then killed
  double seconds = 0;  // from start to end
  std::string out, err;
};

class Spawned {
 public:
  // argv[0] is the program's path. Output goes to outBase + ".out" / ".err".
  Spawned(const std::vector<std::string>& argv, const std::string& outBase)
      : outPath_(outBase + ".out"), errPath_(outBase + ".err"), start_(std::chrono::steady_clock::now()) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  ~Spawned() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return pid_ > 0; }
  void Signal(int sig) const { ::kill(pid_, sig); }

  // Waits up to `limit` seconds, then kills the child.
  Ended Wait(double limit) {
    Ended e;
    int st = 0;
    const auto deadline = start_ + std::chrono::duration<double>(limit);
    for (;;) {
      pid_t r = ::waitpid(pid_, &st, WNOHANG);
      if (r == pid_) break;
      if (std::chrono::steady_clock::now() > deadline) {
        e.hung = true;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reaped_ = true;
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (WIFEXITED(st) && !e.hung) e.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) e.signal = WTERMSIG(st);
    e.out = Slurp(outPath_);
    e.err = Slurp(errPath_);
    return e;
  }

 private:
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string outPath_, errPath_;
  std::chrono::steady_clock::time_point start_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Runs the program to its end, killed after `limit` seconds.
inline Ended RunToEnd(const std::vector<std::string>& argv, const std::string& outBase, double limit) {
  Spawned p(argv, outBase);
  return p.Wait(limit);
}

}  // namespace testutil
