// The window list: appending, removing from the middle and the end, an absent
// or null window, and unlinking through a null predecessor.
#include "flow/CMWindowList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CMWindow*> Walk(CMWindowList& list) {
  std::vector<CMWindow*> out;
  list.ForEach([&](CMWindow* w) { out.push_back(w); });
  return out;
}

// Every link agrees with its neighbour's, from the head to the tail.
void ExpectLinked(CMWindowList& list) {
  CMWindow* prev = list.First()->prev;
  for (CMWindow* w = list.First(); w != list.End(); w = w->next) {
    EXPECT_EQ(w->prev, prev);
    prev = w;
  }
  EXPECT_EQ(list.End()->prev, prev);
  EXPECT_EQ(list.End()->next, list.End()) << "the tail's planted link is put back";
}

TEST(CMWindowList, AppendRemoveAndUnlink) {
  CMWindowList list;
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.First(), list.End());
  CMWindow* head = list.GetLast();  // an empty list's last is the head sentinel
  EXPECT_EQ(head->prev, head);
  EXPECT_EQ(list.End()->next, list.End());

  CMWindow a, b, c, absent;
  list.Append(&a);
  list.Append(&b);
  list.Append(&c);
  EXPECT_EQ(Walk(list), (std::vector<CMWindow*>{&a, &b, &c}));
  EXPECT_EQ(list.GetLast(), &c);
  EXPECT_EQ(list.GetCount(), 3u);
  ExpectLinked(list);

  EXPECT_EQ(list.Remove(&b), &b);  // the middle
  EXPECT_EQ(Walk(list), (std::vector<CMWindow*>{&a, &c}));
  EXPECT_EQ(list.GetLast(), &c);
  ExpectLinked(list);

  EXPECT_EQ(list.Remove(&c), &c);  // the last: last goes back to its predecessor
  EXPECT_EQ(list.GetLast(), &a);
  EXPECT_EQ(list.GetCount(), 1u);
  ExpectLinked(list);

  // An absent window and a null one change nothing.
  CMWindow* aNext = a.next;
  CMWindow* aPrev = a.prev;
  EXPECT_EQ(list.Remove(&absent), nullptr);
  EXPECT_EQ(list.Remove(nullptr), nullptr);
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.GetLast(), &a);
  EXPECT_EQ(a.next, aNext);
  EXPECT_EQ(a.prev, aPrev);
  ExpectLinked(list);

  EXPECT_EQ(list.Unlink(nullptr), nullptr);
  EXPECT_EQ(list.GetCount(), 1u);

  // Appending after removals links after the new last.
  list.Append(&b);
  EXPECT_EQ(Walk(list), (std::vector<CMWindow*>{&a, &b}));
  ExpectLinked(list);
  EXPECT_EQ(list.Remove(&a), &a);
  EXPECT_EQ(list.Remove(&b), &b);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetLast(), head);
  EXPECT_EQ(list.First(), list.End());
}

}  // namespace
