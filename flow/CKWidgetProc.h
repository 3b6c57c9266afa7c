// The widget screen of `vosk --widget NAME[:ARGS]`: a development process that
// creates the window manager in menu mode and one widget over a grey frame,
// updates it once per logic step with pad 0 and draws it, so that each widget
// can be seen and checked from outside. A widget is a row of its table.
#pragma once

#include <cstdint>
#include <string>

#include "flow/CMProc.h"

class CMPadState;
struct VtgPacket;

// One widget on the screen.
class CKWidget {
 public:
  virtual ~CKWidget() = default;
  virtual void Update(const CMPadState& pad) = 0;
  virtual void Draw(VtgPacket* packet) = 0;
};

class CKWidgetProc : public CMProc {
 public:
  // False, with the reason in *error, for a name without a row or arguments
  // its row does not take.
  static bool CheckRequest(const std::string& request, std::string* error);
  // The forms the option takes, one a line (for --help).
  static std::string DescribeForms();
  // Null for a request CheckRequest refuses.
  static CMProc* Factory(const std::string& request);
};
