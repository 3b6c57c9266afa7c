// The script lint: walks the text line by line with the interpreter's own
// tokeniser and reports the constructs that misbehave at run time.
#include "flow/CMScriptCheck.h"

#include <cstring>
#include <map>
#include <set>

#include "flow/CMScript.h"

namespace {

struct Token {
  std::string text;
  int32_t line;
};

// Loads the text the way the game does and exposes its tables.
class Loader : public CMScript {
 public:
  // The base class requires this method, but the checker calls only Load and the getters, so no
  // command is run.
  uint32_t ExecCommand() override { return 0; }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits stop counting once v reaches 2^40, which avoids overflow and still leaves the number far
// above each limit it is compared with. On failure *out is untouched.
bool Decimal(const std::string& s, size_t from, int64_t* out) {
  if (from >= s.size() || !IsDigit(s[from])) return false;
  int64_t v = 0;
  for (size_t i = from; i < s.size() && IsDigit(s[i]); ++i) v = v < (1LL << 40) ? v * 10 + (s[i] - '0') : v;
  *out = v;
  return true;
}

bool IsPlainNumber(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Counts of the six variable arrays.
int32_t VariableCount(char letter) {
  // These sizes must stay equal to the arrays in CMScript and to the bounds in its GetVariable and
  // SetVariable; 0 stands for a letter without an array.
  switch (letter) {
    case 'b': return 256;
    case 'c': return 512;
    case 'n': return 60;
    case 's': return 16;
    case 'f': return 32;
    case 'l': return 16;
    default: return 0;
  }
}

// Takes the name without '%' and returns an empty string when it is fine. "n60" is reported
// because the array's indices end at 59.
std::string VariableProblem(const std::string& name) {
  int64_t index = 0;
  int32_t count = name.empty() ? 0 : VariableCount(name[0]);
  if (count == 0) return "variable %" + name + " has no array (letters b, c, n, s, f, l)";
  if (!Decimal(name, 1, &index) || index >= count)
    return "variable %" + name + " is outside its array of " + std::to_string(count);
  return "";
}

// Characters the evaluator reads as the factor 0 (letters, a lone '=', '!'
// or '|'), and variables without storage.
std::string ExpressionProblem(const std::string& e) {
  if (e.empty()) return "";
  // Blanks split an expression into several tokens, so "%n1 + 2" arrives in pieces and the lone
  // "+" is caught here. A leading '+' or '-' is allowed as a sign.
  if (std::strchr("=!<>*/|", e[0]) || e.rfind("&&", 0) == 0 || std::strchr("+-*/=<>!&|", e.back()))
    return "expression '" + e + "' starts or ends with an operator: expressions take no blanks inside";
  for (size_t i = 0; i < e.size(); ++i) {
    char c = e[i], d = i + 1 < e.size() ? e[i + 1] : 0;
    if (c == '%') {
      // The character after '%' is taken whatever it is, then the digits: "%n12+1" hands over
      // "n12", and i is set so that the loop continues at '+'.
      size_t j = i + 1;
      while (j < e.size() && (j == i + 1 || IsDigit(e[j]))) ++j;
      std::string problem = VariableProblem(e.substr(i + 1, j - i - 1));
      if (!problem.empty()) return problem;
      i = j - 1;
    } else if ((c == '=' || c == '!' || c == '>' || c == '<') && d == '=') {
      // Stepping over the second character keeps the '=' of a valid pair from being judged alone
      // in the last branch.
      ++i;
    } else if ((c == '&' && d == '&') || (c == '|' && d == '|')) {
      ++i;
    } else if (IsDigit(c) || std::strchr(".+-*/()<>&$@", c)) {
    } else {
      return "expression '" + e + "' holds '" + std::string(1, c) +
             "', which reads as 0 (no letters, no lone '=', '!' or '|', no blanks inside)";
    }
  }
  return "";
}

bool HarmfulHeaderValue(int64_t v) {
  return (v >= 2 && v <= 29) || (v >= 183 && v <= 190) || v == 205 || v == 206 || (v >= 210 && v <= 213) ||
         v == 250 || (v >= 257 && v <= 259) || (v >= 274 && v <= 276);
}

// Commands after which execution never reaches the next line.
bool EndsAPath(int64_t op) { return op == 10 || op == 5 || op == 4 || op == 7; }

}  // namespace

std::vector<CMScriptFinding> CheckScript(const char* text, uint32_t size) {
  std::vector<CMScriptFinding> out;
  auto report = [&](int32_t line, std::string msg) { out.push_back({line, std::move(msg)}); };

  Loader loaded;
  loaded.Load(text, size);
  if (loaded.GetLength() <= 0) {
    report(0, "the header (FileSize N, LabelNum N) could not be read: the script is empty");
    return out;
  }
  // This is the length Load settled on, the smaller of FileSize and size, so text behind it is not
  // checked either.
  const int32_t length = loaded.GetLength();
  const int32_t labelNum = loaded.GetLabelCount();

  // Lines of tokens within the scanned length.
  std::vector<std::vector<Token>> lines(1);
  bool lastLineEnded = true;
  {
    char token[CMScript::kTokenSize];
    int32_t pc = 0, line = 1;
    for (;;) {
      auto r = CMScript::NextToken(text, &pc, length, token);
      if (r == CMScript::kTextEnd) break;
      if (r == CMScript::kLineEnd) {
        lines.emplace_back();
        ++line;
        lastLineEnded = true;
        continue;
      }
      lines.back().push_back({token, line});
      lastLineEnded = false;
    }
  }

  std::map<int64_t, int32_t> labels;  // label -> line
  // Uses are collected and compared only after the loop, because a command may name a label
  // defined further down.
  std::vector<std::pair<int64_t, int32_t>> labelUses;
  int32_t depth = 0;
  int64_t lastCommand = -1;
  int32_t lastCommandLine = 0;
  bool seenLabel = false;
  bool headerDone = false;

  for (size_t li = 0; li < lines.size(); ++li) {
    const auto& toks = lines[li];
    if (toks.empty()) continue;
    const int32_t line = toks[0].line;
    // When the text ends with a line break, the last entry is empty and was skipped above; only a
    // line with tokens and no break behind it counts here.
    bool lastLine = li + 1 == lines.size() && !lastLineEnded;
    for (const auto& t : toks) {
      // NextToken does not say that it cut a token, so one of exactly 255 characters is reported
      // too.
      if (t.text.size() >= CMScript::kTokenSize - 1) report(line, "a token of 255 characters or more is cut short");
      // The size test is needed for a lone quote, whose first and last character are the same one.
      if (t.text[0] == '"' && (t.text.size() < 2 || t.text.back() != '"'))
        report(line, "a string is not closed before the end of the text");
      else if (t.text[0] == '"' && t.text.find_first_of("{}") != std::string::npos)
        report(line, "a brace inside a string still counts when a block is skipped");
    }
    for (size_t i = 0; i < toks.size(); ++i) {
      const std::string& t = toks[i].text;
      if (t == "FileSize" || t == "LabelNum") {
        int64_t v;
        if (i + 1 < toks.size() && Decimal(toks[i + 1].text, 0, &v)) {
          if (t == "FileSize" && v > size)
            report(line, "FileSize " + std::to_string(v) + " is larger than the file (" + std::to_string(size) +
                             " bytes)");
          // Interpret skips only the header word; the number behind it then stands at the start of
          // a statement and is taken as a command number.
          if (HarmfulHeaderValue(v))
            report(line, t + " value " + std::to_string(v) + " runs command " + std::to_string(v) +
                             " whenever the text runs from its top");
          ++i;  // the number is the header's
        }
        headerDone = t == "LabelNum" || headerDone;
        continue;
      }
      char c = t[0];
      if (c == '@') {
        int64_t k;
        if (!Decimal(t, 1, &k)) {
          report(line, "label '" + t + "' has no number");
        } else if (i != 0) {
          // Load accepts a label only as the first token after a line end, so one further along
          // never enters the table.
          report(line, "label @" + std::to_string(k) + " is not the first token of its line: it is never found");
        } else if (k >= labelNum) {
          report(line, "label @" + std::to_string(k) + " is past LabelNum " + std::to_string(labelNum));
        } else {
          if (labels.count(k)) report(line, "label @" + std::to_string(k) + " is defined again; the last one counts");
          labels[k] = line;
        }
        // Checked at the first label only. Having no command before it, with lastCommand still -1,
        // counts as running on as well.
        if (!seenLabel && headerDone && (lastCommand < 0 || !EndsAPath(lastCommand)))
          report(line, "the top of the text does not end with command 10: it runs on into the first label");
        seenLabel = true;
        continue;  // the interpreter goes on after the label token
      }
      if (t == "{" || t == "}") {
        if (toks.size() > 1) report(line, "a brace is not alone on its line");
        if (t == "{") {
          ++depth;
        } else if (depth == 0) {
          // depth stays at 0, as PopBlock also ignores the extra brace, so a later '{' is still
          // counted as open.
          report(line, "'}' closes no block");
        } else {
          --depth;
        }
        continue;
      }
      if (c == '%') {
        std::string problem = VariableProblem(t.substr(1));
        if (!problem.empty()) report(line, problem);
        // Stricter than Interpret, which takes whatever token stands in the middle and also reads
        // on across line ends.
        if (i + 2 >= toks.size() || toks[i + 1].text != "=") {
          report(line, "assignment '" + t + "' must read '%x = expr' on one line, with blanks around '='");
          break;
        }
        problem = ExpressionProblem(toks[i + 2].text);
        if (!problem.empty()) report(line, problem);
        // Together with the loop's own step this passes name, '=' and expression, so a second
        // assignment on the line is checked too.
        i += 2;
        continue;
      }
      if (IsDigit(c)) {
        int64_t op;
        Decimal(t, 0, &op);
        std::vector<std::string> args;
        for (size_t j = i + 1; j < toks.size(); ++j) args.push_back(toks[j].text);
        if (args.size() > CMScript::kMaxArgs) report(line, "more than 20 arguments: the rest are dropped");
        for (const auto& a : args) {
          if (a == "{" || a == "}") {
            report(line, "a brace on a command line is an argument, not a block");
          } else if (a[0] != '"') {
            std::string problem = ExpressionProblem(a);
            if (!problem.empty()) report(line, problem);
          }
        }
        // Only an argument written as bare digits can be checked here; one that holds a variable
        // or an operator is known only at run time.
        auto literal = [&](size_t k, int64_t* v) { return k < args.size() && IsPlainNumber(args[k]) && Decimal(args[k], 0, v); };
        int64_t v;
        // Position of the label among the arguments: "5 12" uses label 12, and so does "6 2 12",
        // whose first argument is the entry. SIZE_MAX means the command is not checked for a
        // label.
        size_t labelArg = op == 3 || op == 5 ? 0 : op == 6 || op == 14 || op == 17 ? 1 : SIZE_MAX;
        if (labelArg != SIZE_MAX && literal(labelArg, &v)) labelUses.push_back({v, line});
        if ((op == 6 || op == 7) && literal(0, &v) && v >= CMScript::kEntries)
          report(line, "entry " + std::to_string(v) + " is outside 0..31");
        if (lastLine) {
          report(line, "the last line has no line break: its command never runs");
        } else {
          // Only commands that end in a line break are remembered, since one without it does not
          // run and cannot end a path.
          lastCommand = op;
          lastCommandLine = line;
        }
        break;  // the rest of the line was the arguments
      }
      if (c != '"')
        report(line, "'" + t + "' is ignored (there is no comment syntax: a number later on this line would run)");
    }
  }

  // Labels at or past LabelNum were not added to the map, so a use of one is reported here as
  // well.
  for (const auto& [label, line] : labelUses) {
    if (!labels.count(label)) report(line, "label " + std::to_string(label) + " is used but never defined");
  }
  if (depth > 0) report(0, std::to_string(depth) + " block(s) are still open at the end of the text");
  if (lastCommand >= 0 && !EndsAPath(lastCommand))
    report(lastCommandLine, "the text ends after command " + std::to_string(lastCommand) +
                                ": a path that gets here runs off the end without a blocking command");
  return out;
}
