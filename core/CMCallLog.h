// A text record of calls, one entry per call ("SetAction(2,0)"), that the
// stand-ins of unfinished subsystems write so a test compares what was asked
// of them as one string.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

class CMCallLog {
 public:
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (!text_.empty()) text_ += ' ';
    text_ += line;
  }
  // The entries so far, separated by single spaces; Take also clears them.
  const std::string& Text() const { return text_; }
  std::string Take() {
    std::string out;
    out.swap(text_);
    return out;
  }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};
