// The step marks a field's step log writes between its service calls.
#pragma once

#include <string>

// "tagFROM tagFROM+1 ... tagTO", one space apart.
inline std::string StepMarks(const char* tag, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += (s.empty() ? "" : " ") + std::string(tag) + std::to_string(i);
  return s;
}
