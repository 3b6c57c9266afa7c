/*
 * Keeps a bounded number together with its printed text: SetValue refreshes both, so Draw only
 * prints the stored string, and Update steps a copy by the pad's repeat bits and stores it only
 * when it differs.
 */
#include "flow/CMNumberSelector.h"

#include <cstdio>

#include "core/CMPadMng.h"
#include "graphics/CMDebugText.h"

CMNumberSelector::CMNumberSelector() { SetValue(0); }

void CMNumberSelector::SetValue(int32_t v) {
  value_ = v;
  std::snprintf(text_, sizeof text_, "%3d", static_cast<int>(v));
}

void CMNumberSelector::SetRange(int32_t min, int32_t max) {
  min_ = min;
  max_ = max;
  if (value_ < min_) SetValue(min_);
  if (value_ > max_) SetValue(max_);
}

int32_t CMNumberSelector::Update() {
  const CMPadState* pad = GetPadState(0);
  if (!pad) return 0;
  const uint16_t repeat = pad->buttons.repeat;
  int32_t v = value_;
  if (repeat & kPadLeft) {
    if (v > min_)
      --v;
    else if (wrap_)
      v = max_;
  }
  if (repeat & kPadRight) {
    if (v < max_)
      ++v;
    else if (wrap_)
      v = min_;
  }
  if (repeat & kPadL) {
    v -= 10;
    if (v < min_) v = wrap_ ? max_ : min_;
  }
  // A jump past the end drops the remainder: with 0 to 99, 95 plus ten gives 0 when wrapping and
  // 99 when not.
  if (repeat & kPadR) {
    v += 10;
    if (v > max_) v = wrap_ ? min_ : max_;
  }
  if (v == value_) return 0;
  SetValue(v);
  return 1;
}

void CMNumberSelector::Draw(CMDebugText* printer) const {
  if (printer) printer->PrintAt(x_, y_, text_);
}
