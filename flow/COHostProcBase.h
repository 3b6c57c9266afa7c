// What the field hosts share: one child process they run and draw through,
// and a state step each frame that also counts the play time.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"
#include "flow/COFieldPlay.h"

template <class Host, class Base>
class COHostProcBase : public Base {
 public:
  uint32_t Exec() override {
    ++frames_;
    FieldPlay().tickPlayTime();
    return (static_cast<Host*>(this)->*state_)();
  }
  void Draw(VtgContext* context) override {
    if (child_) child_->Draw(context);
  }
  void DrawDebug(VtgContext* context) override {
    if (child_) child_->DrawDebug(context);
  }
  void EndFrame() override {
    if (child_) child_->EndFrame();
  }

  CMProc* GetChild() const { return child_; }

 protected:
  using State = uint32_t (Host::*)();
  explicit COHostProcBase(State first) : state_(first) {}
  void Go(State next) {
    state_ = next;
    frames_ = 0;
  }

  uint32_t frames_ = 0;
  State state_;
  CMProc* child_ = nullptr;
};
