// A log's messages kept as lines for a test to read. A sink is a plain
// function, so each log keeps its lines in a list of its own: Catch()
// empties the list and puts the sink in, Release() takes it out again (the
// log goes back to stderr).
#pragma once

#include <string>
#include <vector>

namespace testutil {

template <void (*SetSink)(void (*)(const char*))>
class LogLines {
 public:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Catch() {
    Lines().clear();
    SetSink([](const char* text) { Lines().push_back(text); });
  }
  static void Release() { SetSink(nullptr); }
};

}  // namespace testutil
