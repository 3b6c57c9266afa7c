// An intrusive list of windows between two sentinel windows, linked through
// the windows' own prev/next links; screens keep their top windows in one.
#pragma once

#include <cstdint>

#include "ui/CMWindow.h"

struct VtgContext;
struct VtgPacket;

class CMWindowList {
 public:
  CMWindowList() {
    head_.next = &tail_;
    tail_.prev = &head_;
    head_.prev = &head_;
    tail_.next = &tail_;
  }
  CMWindowList(const CMWindowList&) = delete;
  CMWindowList& operator=(const CMWindowList&) = delete;

  void Append(CMWindow* w) {
    w->prev = last_;
    w->next = last_->next;
    last_->next->prev = w;
    last_->next = w;
    last_ = w;
    ++count_;
  }
  // The window, or null when it is not in the list.
  CMWindow* Remove(CMWindow* w) {
    if (!w) return nullptr;
    tail_.next = w;  // stops the walk at the tail at the latest
    CMWindow* node = &head_;
    while (node->next != w) node = node->next;
    CMWindow* removed = node != &tail_ ? Unlink(node) : nullptr;
    tail_.next = &tail_;
    return removed;
  }
  CMWindow* Unlink(CMWindow* predecessor) {
    if (!predecessor) return nullptr;
    CMWindow* node = predecessor->next;
    predecessor->next = node->next;
    node->next->prev = predecessor;
    if (node == last_) last_ = predecessor;
    --count_;
    return node;
  }

  CMWindow* First() const { return head_.next; }
  const CMWindow* End() const { return &tail_; }
  uint32_t GetCount() const { return count_; }
  CMWindow* GetLast() const { return last_; }
  template <class Fn>
  void ForEach(Fn&& fn) {
    for (CMWindow* w = head_.next; w != &tail_; w = w->next) fn(w);
  }
  // A packet at depth 0 with the windows drawn in the window manager's pass,
  // for the screen to draw more over; null without a context.
  VtgPacket* DrawInPacket(VtgContext* context);

 private:
  uint32_t count_ = 0;
  CMWindow head_;
  CMWindow tail_;
  CMWindow* last_ = &head_;
};
