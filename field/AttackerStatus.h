// The status a blow is dealt with: that of the owner of the record that
// struck, whatever made it (an actor, a large enemy or boss, the map, or a
// particle that strikes with the map's attack).
#pragma once

class CTCharStatus;
class CTHitObj;

namespace field {

// The status of a record's owner; null for none.
CTCharStatus* OwnerStatus(const CTHitObj* record);
// The status of whoever struck the record last; null for none.
CTCharStatus* StrikerStatus(const CTHitObj* struck);

}  // namespace field
