// The factory table: which class each page id makes.
#pragma once

#include <cstdint>

class CMMenuPage;

// A new page of id 1..44; null for other ids and for a multiplayer page
// nothing has registered.
CMMenuPage* MakeMenuPage(int32_t id);

// Screens built above the menus (the multiplayer pages) register their
// makers here (a null maker takes one back).
using CMMenuPageMaker = CMMenuPage* (*)();
void SetMenuPageMaker(int32_t id, CMMenuPageMaker make);
