// The battle-menu resources that processes 6, 9 and 24 embed: the language's
// battle-menu pictures in video memory, published to the 3D library, and a
// fixed view camera for the owners' sprite and particle packets.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMPackage;
class CMPictureList;
class CMDebugText;

class CMBattleMenuRes {
 public:
  CMBattleMenuRes();
  ~CMBattleMenuRes();
  CMBattleMenuRes(const CMBattleMenuRes&) = delete;
  CMBattleMenuRes& operator=(const CMBattleMenuRes&) = delete;

  // The picture file of a language index; any index outside 0..8 the first.
  static const char* FileForLanguage(int language);

  uint32_t ownerWords[16] = {};  // the owner's; never read or set here
  VtgMatrix view = {};
  VtgVector eye = {0.0f, -200.0f, 800.0f, 0.0f};
  VtgVector lookDir = {0.0f, 0.2f, -0.8f, 0.0f};
  VtgVector up = {0.0f, 1.0f, 0.0f, 0.0f};
  // Null when the file was missing from the disc: every owner tests it.
  CMPictureList* pictures = nullptr;
  // The owner's, when it wants one: made and deleted by the owner.
  CMDebugText* printer = nullptr;
  CMPackage* package = nullptr;
};
