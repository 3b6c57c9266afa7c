// File-name helpers on bounded buffers: the destination's size is always
// passed, and a result that does not fit is cut at the buffer's end.
#pragma once

#include <cstddef>

// Ends the text at its first '.' from the second character on (a leading '.'
// stays); a path without one is unchanged.
void CutExtension(char* path);
// Appends "." and the extension. False (path unchanged) when it does not fit.
bool AppendExtension(char* path, size_t size, const char* extension);
// CutExtension, then AppendExtension.
bool ReplaceExtension(char* path, size_t size, const char* extension);
// The part behind the last backslash (the whole path when there is none).
// False when it had to be cut to fit.
bool GetFileName(char* out, size_t size, const char* path);
