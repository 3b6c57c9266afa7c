// Records a stand-in's calls as text in the log a test hands over, each line
// after the stand-in's name ("npc.SetAction(2,0)"); nothing while no log is
// set.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/CMCallLog.h"

class PrefixedCallLog {
 public:
  // name prefixes each log entry; empty for none.
  explicit PrefixedCallLog(const char* name) : prefix_(*name ? std::string(name) + "." : std::string()) {}

  CMCallLog* log = nullptr;

 protected:
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!log) return;
    char line[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log->Add("%s%s", prefix_.c_str(), line);
  }

 private:
  std::string prefix_;
};
