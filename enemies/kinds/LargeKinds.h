// The large kinds' rows of the enemy factory.
#pragma once

namespace enemies {

// Registers the maker of every large kind built so far.
void RegisterLargeKinds();

}  // namespace enemies
