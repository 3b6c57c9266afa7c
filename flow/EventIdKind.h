// The two numberings of characters and objects: event ids (0..759), which
// event scripts and scene objects use, and object kinds, which the field's
// objects and actors use. Fixed tables, nothing loaded.
#pragma once

#include <cstdint>

// Bit 30 of a kind marks the second form of a character.
inline constexpr uint32_t kKindSecondForm = 0x40000000;
inline constexpr int32_t kEventIdCount = 760;

// Every id outside 0..759 gives 1.
uint32_t EventIdToKind(int32_t id);
// The id that gives the kind; kinds several ids give go to the first of
// them, kind 1 and every kind no id gives (bar six of them) go to 0.
int32_t KindToEventId(uint32_t kind);

// The six kinds that no id gives but that still convert, for listings.
inline constexpr uint32_t kExtraKinds[6] = {73, 74, 79, 86, 88, 90};
