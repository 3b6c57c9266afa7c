// A lint for ".sc1" scripts: reports what the interpreter would trip on, by
// the writing rules of the script engine (header, labels, braces, commands,
// expressions, paths that run off the end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CMScriptFinding {
  int32_t line;  // 1-based; 0 for the whole file
  std::string message;
};

std::vector<CMScriptFinding> CheckScript(const char* text, uint32_t size);
