// What the item notice asks of the game state for its icon names: the
// player's status, the element of one of its techniques and the category of
// a chain. The status rules answer; the start-up binds them.
#pragma once

#include <cstdint>

class CTCharStatus;

struct CMPlayerQueries {
  CTCharStatus* (*playerStatus)() = nullptr;
  // 0 when the technique is not found.
  int32_t (*techniqueElement)(CTCharStatus* status, int32_t technique) = nullptr;
  // 0..11; 12 past the last chain; -1 without the chain table.
  int32_t (*chainCategory)(int32_t index) = nullptr;
};

void BindPlayerQueries(const CMPlayerQueries& queries);
// Unbound, they answer as without a game: no status, element 0, category -1.
CTCharStatus* QueryPlayerStatus();
int32_t QueryTechniqueElement(CTCharStatus* status, int32_t technique);
int32_t QueryChainCategory(int32_t index);
