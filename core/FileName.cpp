// Extension and file-name helpers.
#include "core/FileName.h"

#include <cstring>

// Edits extensions in place and copies out a path's last part; replacing is a cut followed by an
// append.
void CutExtension(char* path) {
  if (!path || !path[0]) return;
  if (char* dot = std::strchr(path + 1, '.')) *dot = '\0';
}

bool AppendExtension(char* path, size_t size, const char* extension) {
  size_t have = std::strlen(path);
  size_t add = std::strlen(extension);
  // The two extra bytes are the dot and the terminator: "abc" with "txt" needs 8.
  if (have + 1 + add + 1 > size) return false;
  path[have] = '.';
  std::memcpy(path + have + 1, extension, add + 1);
  return true;
}

bool ReplaceExtension(char* path, size_t size, const char* extension) {
  // The cut comes first and stays even when the new extension does not fit.
  CutExtension(path);
  return AppendExtension(path, size, extension);
}

bool GetFileName(char* out, size_t size, const char* path) {
  if (size == 0) return false;
  const char* slash = std::strrchr(path, '\\');
  const char* name = slash ? slash + 1 : path;
  size_t n = std::strlen(name);
  bool fits = n < size;
  if (!fits) n = size - 1;
  std::memcpy(out, name, n);
  out[n] = '\0';
  return fits;
}
