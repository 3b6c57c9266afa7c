// The pointer rings that hold placed objects and collision records, the
// descending key sort of hit results and particles, the front/side/back class
// of a hit and HSV colours.
#pragma once

#include <cstdint>

#include "math/DrawHelpers.h"
#include "platform/GuestMemory.h"

namespace objlist {
// A node from the game heap (12 bytes, alignment 16); stops the program with
// the heap report when the heap is exhausted.
void* AllocNode();
void FreeNode(void* node);
// A value no list has had: lists take one at every change, so a list made
// where another was never matches a version seen of the other.
uint32_t NextVersion();
}  // namespace objlist

// A ring of element pointers closed by a sentinel node: empty when the
// sentinel's next is the sentinel. Elements live in guest memory.
template <class T>
class PtrList {
 public:
  struct Node {
    Ptr32<Node> next;
    Ptr32<Node> prev;
    Ptr32<T> value;
  };
  static_assert(sizeof(Node) == 12);

  PtrList() {
    sentinel = static_cast<Node*>(objlist::AllocNode());
    sentinel->next = sentinel;
    sentinel->prev = sentinel;
    sentinel->value = static_cast<T*>(nullptr);
  }
  ~PtrList() {
    while (!Empty()) Erase(First());
    objlist::FreeNode(sentinel);
  }
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;

  // Links a new node holding value in front of position; inserting before the
  // sentinel appends, before the first node prepends.
  static void Insert(Node*& result, PtrList& list, Node*& position, T*& value) {
    auto* node = static_cast<Node*>(objlist::AllocNode());
    list.count++;
    node->value = value;
    node->next = position;
    node->prev = position->prev;
    position->prev.get()->next = node;
    position->prev = node;
    list.version = objlist::NextVersion();
    result = node;
  }
  Node* Append(T* value) {
    Node* result = nullptr;
    Node* end = sentinel;
    Insert(result, *this, end, value);
    return result;
  }
  // Unlinks and frees the node; returns the node that followed it.
  Node* Erase(Node* node) {
    Node* next = node->next.get();
    node->prev.get()->next = next;
    next->prev = node->prev;
    objlist::FreeNode(node);
    count--;
    version = objlist::NextVersion();
    return next;
  }

  bool Empty() const { return sentinel->next.get() == sentinel; }
  Node* First() const { return sentinel->next.get(); }
  Node* End() const { return sentinel; }

  uint32_t count = 0;
  Node* sentinel = nullptr;
  uint32_t version = 0;  // host side: changes with every insert and erase
};

class CTHitObj;
namespace field {
class CTObj;
}
using ObjList = PtrList<field::CTObj>;
using HitObjList = PtrList<CTHitObj>;

// 1 front, 3 or 2 the sides (d >= 0, d < 0), 0 back. flags & 3 turns the
// direction a quarter first (flags & 4: the other way).
int32_t GetHitDirection(uint32_t flags, float facing, float direction);

