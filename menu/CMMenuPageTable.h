// The factory table: which class each page id makes.
#pragma once

#include <cstdint>

class CMMenuPage;

// A new page of id 1..44, null for other ids.
CMMenuPage* MakeMenuPage(int32_t id);

// Screens built above the menus (the multiplayer pages) register their
// makers here; a registered id takes the place of the placeholder.
using CMMenuPageMaker = CMMenuPage* (*)();
void SetMenuPageMaker(int32_t id, CMMenuPageMaker make);
