/*
 * Keeps the references to a target in a doubly linked list threaded through the references
 * themselves, so that either side can go first and leave no dangling pointer.
 */
#include "field/CTRef.h"

void RefLinks::Release() {
  while (head_) {
    RefBase* r = head_;
    head_ = r->next_;
    r->target_ = nullptr;
    r->links_ = nullptr;
    r->prev_ = r->next_ = nullptr;
  }
}

void RefBase::Unlink() {
  if (links_) {
    if (prev_)
      prev_->next_ = next_;
    else
      links_->head_ = next_;
    if (next_) next_->prev_ = prev_;
  }
  target_ = nullptr;
  links_ = nullptr;
  prev_ = next_ = nullptr;
}

void RefBase::Link(void* target, RefLinks* links) {
  // Leaves the old list first, since a reference has links for just one.
  Unlink();
  if (!target || !links) return;
  target_ = target;
  links_ = links;
  next_ = links->head_;
  if (next_) next_->prev_ = this;
  links->head_ = this;
}
