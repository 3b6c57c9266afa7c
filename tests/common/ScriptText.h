// Script text as the loader takes it: a body under the file-size header.
#pragma once

#include <cstdio>
#include <string>

// BODY under "FileSize NNNNNNNN\nLabelNum 300\n", NNNNNNNN the size of the
// whole text.
inline std::string ScriptWithHeader(const std::string& body) {
  std::string text = "FileSize 00000000\nLabelNum 300\n" + body;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%08zu", text.size());
  text.replace(9, 8, digits);
  return text;
}
