// Script texts for the tests: the header with an exact FileSize (8 digits, the
// text padded to at least 280 bytes so the header numbers are harmless
// commands) and a command sink that records what the interpreter collected.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "flow/CMScript.h"

namespace scripttext {

inline std::string Make(const std::string& body) {
  std::string head = "FileSize 00000000\nLabelNum 300\n";
  std::string pad;
  if (head.size() + body.size() < 280) pad.assign(280 - head.size() - body.size(), '\n');
  std::string text = head + pad + body;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08zu", text.size());
  text.replace(9, 8, digits);
  return text;
}

struct Command {
  int32_t opcode;
  std::vector<int32_t> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;
};

// Records every command below 280 (the header numbers are 280 and up).
class Recorder : public CMScript {
 public:
  uint32_t ExecCommand() override {
    if (GetOpcode() >= 280) return 0;
    Command c{GetOpcode(), {}, {}, {}};
    for (int i = 0; i < GetArgCount(); ++i) {
      c.ints.push_back(GetIntArg(i));
      c.floats.push_back(GetFloatArg(i));
      c.strings.push_back(GetStringArg(i));
    }
    log.push_back(c);
    return GetOpcode() == stopOn;
  }
  void LoadText(const std::string& t) {
    text = t;
    Load(text.data(), static_cast<uint32_t>(text.size()));
  }
  // Interprets to the end of the text.
  void RunToEnd() {
    while (!AtEnd()) Interpret();
  }
  int32_t Eval(const char* expr) {
    int32_t pos = 0;
    return EvalExpression(expr, &pos);
  }

  std::string text;
  std::vector<Command> log;
  int32_t stopOn = -1;
};

}  // namespace scripttext
