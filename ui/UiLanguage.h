// The language groups the toolkit's text rules tell apart.
#pragma once

#include "core/CMSystemConfig.h"

// US and British English and the European languages (indexes 1, 4..8).
inline bool IsWesternLanguage(int language) { return language == 1 || (language >= 4 && language <= 8); }
// Japanese, Chinese and Korean, where confirm is the circle and cancel skips.
inline bool IsEastAsianLanguage(int language) { return language == 0 || language == 2 || language == 3; }
inline int UiLanguage() { return GetSystemConfig()->GetLanguage(); }
