// The factory table: which class each page id makes.
#pragma once

#include <cstdint>

class CMMenuPage;

// A new page of id 1..44, null for other ids.
CMMenuPage* MakeMenuPage(int32_t id);
