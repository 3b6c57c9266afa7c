// OBJ and MTL text checked line by line before the importer library parses
// it, for what that parser lets through: numbers it reads as 0, texture and
// normal indices past what came before, faces whose corners differ in form,
// statements cut short, control bytes and words that are no statement of the
// format. The rest (vertex indices, names, long and many-cornered faces) it
// checks or reads itself.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tools/import/ObjCheck.h"

namespace importer {
namespace {

// Statements of the format that the library skips: free-form curves and
// surfaces, display and rendering attributes. Not "lod" or "parm", which it
// reads as lines and points; and nothing else, since a word it does not know
// can crash it (one starting with "a" after a material library it cannot open).
const char* const kSkipped[] = {"vp",        "cstype", "deg",      "bmat",     "step",   "curv",   "curv2",
                                "surf",      "trim",   "hole",     "scrv",     "sp",     "end",    "con",
                                "mg",        "bevel",  "c_interp", "d_interp", "usemap", "maplib", "shadow_obj",
                                "trace_obj", "ctech",  "stech",    "call",     "csh"};

// The library's own limit on a polygon's corners.
constexpr size_t kMaxCorners = 32767;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') j++;
    if (j > i) w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// Any decimal number a float holds, exponents included; no "nan", "inf" or hex.
bool Number(const std::string& s) {
  if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end && *end == 0 && std::isfinite(v) && std::fabs(v) <= FLT_MAX;
}

bool Integer(const std::string& s, long* out) {
  if (s.empty() || s.size() > 12) return false;
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 10);
  return end && *end == 0 && *out != 0;
}

// An index of a face, line or point: 1-based, or negative counting back.
bool Index(const std::string& s, long count) {
  long v;
  if (!Integer(s, &v)) return false;
  return v > 0 ? v <= count : -v <= count;
}

// One corner "v", "v/t", "v//n" or "v/t/n"; form says which parts it has.
bool Corner(const std::string& c, long vertices, long uvs, long normals, int* form) {
  const size_t a = c.find('/'), b = a == std::string::npos ? a : c.find('/', a + 1);
  if (b != std::string::npos && c.find('/', b + 1) != std::string::npos) return false;
  const std::string v = c.substr(0, a);
  const std::string t =
      a == std::string::npos ? "" : c.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  const std::string n = b == std::string::npos ? "" : c.substr(b + 1);
  *form = (a != std::string::npos && !t.empty() ? 1 : 0) | (b != std::string::npos ? 2 : 0);
  if (!Index(v, vertices)) return false;
  if ((*form & 1) && !Index(t, uvs)) return false;
  if ((*form & 2) && !Index(n, normals)) return false;
  return true;
}

bool Text(const char* data, size_t size, const char* kind, std::vector<std::string>* lines, std::string* error) {
  std::string line;
  for (size_t i = 0; i <= size; i++) {
    const char c = i < size ? data[i] : '\n';
    if (c == '\r' && i + 1 < size && data[i + 1] == '\n') continue;  // CR LF ends a line too
    if (c == '\n' || c == '\r') {
      lines->push_back(line);
      line.clear();
      continue;
    }
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
      *error = std::string(kind) + " line " + std::to_string(lines->size() + 1) + " holds a control character";
      return false;
    }
    line += c;
  }
  return true;
}

std::string Bad(const char* kind, size_t line, const std::string& why) {
  return std::string(kind) + " line " + std::to_string(line) + ": " + why;
}

}  // namespace

bool CheckObj(const char* data, size_t size, std::string* error) {
  std::vector<std::string> lines;
  if (!Text(data, size, "OBJ", &lines, error)) return false;
  long vertices = 0, uvs = 0, normals = 0;
  for (size_t n = 0; n < lines.size(); n++) {
    const std::vector<std::string> w = Words(lines[n]);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& k = w[0];
    const size_t args = w.size() - 1;
    auto numbers = [&](size_t least, size_t most) {
      if (args < least || args > most) return false;
      for (size_t i = 1; i < w.size(); i++)
        if (!Number(w[i])) return false;
      return true;
    };
    bool ok = true;
    if (k == "v") {
      ok = numbers(3, 6) && args != 5, vertices++;  // x y z [w], or x y z r g b
    } else if (k == "vt") {
      ok = numbers(1, 3), uvs++;
    } else if (k == "vn") {
      ok = numbers(3, 3), normals++;
    } else if (k == "f" || k == "l" || k == "p") {
      const size_t least = k == "f" ? 3 : k == "l" ? 2 : 1;
      if (args > kMaxCorners) {
        *error = Bad("OBJ", n + 1, "a polygon of " + std::to_string(args) + " corners; at most 32,767");
        return false;
      }
      ok = args >= least;
      int first = -1;
      for (size_t i = 1; ok && i < w.size(); i++) {
        int form = 0;
        ok = k == "f" ? Corner(w[i], vertices, uvs, normals, &form) : Index(w[i], vertices);
        if (first < 0) first = form;
        ok = ok && form == first;  // every corner of a face in one form
      }
    } else if (k == "o" || k == "g" || k == "usemtl" || k == "mtllib" || k == "s") {
      // Names may be empty or hold spaces; smoothing groups need nothing more.
    } else {
      ok = std::find(std::begin(kSkipped), std::end(kSkipped), k) != std::end(kSkipped);
    }
    if (!ok) {
      *error = Bad("OBJ", n + 1, "not a statement the importer reads: " + lines[n].substr(0, 40));
      return false;
    }
  }
  return true;
}

namespace {

// The text a line at a time, each handed to `line` with its end (the bytes
// that ended it, possibly none) kept apart so that it is written back as it was.
template <class F>
std::string Rewrite(const char* data, size_t size, F line) {
  std::string out;
  out.reserve(size + size / 8);
  size_t i = 0;
  while (i < size) {
    size_t j = i;
    while (j < size && data[j] != '\n' && data[j] != '\r') ++j;
    size_t k = j;
    if (k < size && data[k] == '\r') ++k;
    if (k < size && data[k] == '\n' && (k == j || data[j] == '\r')) ++k;
    out += line(std::string(data + i, j - i));
    out.append(data + j, k - j);
    i = k;
  }
  return out;
}

// The words of a line with a 0 before a bare leading point, joined by one
// space (statements keep their meaning; only comments and names hold spaces
// that matter, and those lines are not rewritten).
std::string Rejoined(const std::vector<std::string>& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    if (i) out += ' ';
    if (i && w[i][0] == '.' && Number(w[i])) out += '0';
    out += w[i];
  }
  return out;
}

bool NumericStatement(const std::string& k, const char* const* names, size_t n) {
  return std::find(names, names + n, k) != names + n;
}

}  // namespace

std::string NormaliseObj(const char* data, size_t size) {
  static const char* const kNumeric[] = {"v", "vt", "vn", "vp"};
  return Rewrite(data, size, [](const std::string& line) {
    std::vector<std::string> w = Words(line);
    if (w.empty() || !NumericStatement(w[0], kNumeric, std::size(kNumeric))) return line;
    if (w[0] == "vt" && w.size() == 2) w.push_back("0");  // v is 0 when left out
    return Rejoined(w);
  });
}

std::string NormaliseMtl(const char* data, size_t size) {
  static const char* const kColours[] = {"Ka", "Kd", "Ks", "Ke", "Tf"};
  static const char* const kNumbers[] = {"Ns", "Ni", "d", "Tr", "illum"};
  return Rewrite(data, size, [](const std::string& line) {
    std::vector<std::string> w = Words(line);
    if (w.empty()) return line;
    const bool colour = NumericStatement(w[0], kColours, std::size(kColours));
    if (!colour && !NumericStatement(w[0], kNumbers, std::size(kNumbers))) return line;
    if (colour && w.size() == 2 && Number(w[1])) w.push_back(w[1]), w.push_back(w[1]);
    return Rejoined(w);
  });
}

bool MtlIsEmpty(const char* data, size_t size) {
  std::vector<std::string> lines;
  std::string error;
  if (!Text(data, size, "MTL", &lines, &error)) return false;
  for (const std::string& line : lines) {
    const std::vector<std::string> w = Words(line);
    if (!w.empty() && w[0][0] != '#') return false;
  }
  return true;
}

bool CheckMtl(const char* data, size_t size, std::string* error) {
  std::vector<std::string> lines;
  if (!Text(data, size, "MTL", &lines, error)) return false;
  bool material = false;
  for (size_t n = 0; n < lines.size(); n++) {
    const std::vector<std::string> w = Words(lines[n]);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& k = w[0];
    bool ok = true;
    if (k == "newmtl") {
      ok = w.size() >= 2;
      material = true;
    } else if (k == "Ka" || k == "Kd" || k == "Ks" || k == "Ke" || k == "Tf") {
      ok = material && w.size() >= 2 && w.size() <= 4;
      for (size_t i = 1; ok && i < w.size(); i++) ok = Number(w[i]);
    } else if (k == "Ns" || k == "Ni" || k == "d" || k == "Tr" || k == "illum") {
      ok = material && w.size() == 2 && Number(w[1]);
    } else if (k.rfind("map_", 0) == 0 || k == "bump" || k == "disp" || k == "decal" || k == "refl") {
      ok = material && w.size() >= 2;
    }
    // Other statements (the PBR extensions some exporters write) are skipped by the reader.
    if (!ok) {
      *error = Bad("MTL", n + 1, "not a statement the importer reads: " + lines[n].substr(0, 40));
      return false;
    }
  }
  return true;
}

}  // namespace importer
