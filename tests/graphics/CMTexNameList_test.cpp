// The texture-name list: clearing, appending after the entries present,
// adopting an outside list, and a list of our own that never overflows.
#include "graphics/CMTexNameList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Names in guest memory, as the list's 32-bit name words need.
const char* GuestName(const char* text) {
  char* p = new char[std::strlen(text) + 1];
  std::strcpy(p, text);
  return p;
}

CMTexNameEntry Entry(const char* name, uint32_t word = 0) { return {Ptr32<const char>(GuestName(name)), word}; }
const CMTexNameEntry kEnd = {Ptr32<const char>(kTexNameEnd), 0};

std::string NameAt(int32_t i) {
  const CMTexNameEntry& e = GetTexNameList()[i];
  return e.name.addr == kTexNameEnd ? "<end>" : e.name.get();
}

TEST(CMTexNameList, AppendsAfterTheEntriesPresent) {
  CreateTexNameList(16);
  ClearTexNameList();
  EXPECT_EQ(GetTexNameCount(), 0);
  EXPECT_EQ(NameAt(0), "<end>");
  const CMTexNameEntry three[] = {Entry("a"), Entry("b"), Entry("c", 7), kEnd};
  const CMTexNameEntry two[] = {Entry("d"), Entry("e"), kEnd};
  AppendTexNames(three);
  AppendTexNames(two);
  EXPECT_EQ(GetTexNameCount(), 5);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(NameAt(i), std::string(i < 5 ? std::string(1, char('a' + i)) : "<end>"));
  EXPECT_EQ(GetTexNameList()[2].word, 7u);
  ClearTexNameList();
  EXPECT_EQ(NameAt(0), "<end>");
  AppendTexNames(two);
  EXPECT_EQ(GetTexNameCount(), 2);
  DestroyTexNameList();
  EXPECT_EQ(GetTexNameList(), nullptr);
  AppendTexNames(two);  // no list: nothing
  EXPECT_EQ(GetTexNameCount(), 0);
}

TEST(CMTexNameList, AListOfOurOwnKeepsRoomForTheEndMarker) {
  CreateTexNameList(4);
  const CMTexNameEntry five[] = {Entry("a"), Entry("b"), Entry("c"), Entry("d"), Entry("e"), kEnd};
  AppendTexNames(five);
  EXPECT_EQ(GetTexNameCount(), 3);
  EXPECT_EQ(NameAt(3), "<end>");
  DestroyTexNameList();
}

TEST(CMTexNameList, AnOutsideListIsAdoptedAndNotFreed) {
  auto* outside = new CMTexNameEntry[8];
  const CMTexNameEntry two[] = {Entry("x"), Entry("y"), kEnd};
  SetTexNameList(outside);
  EXPECT_EQ(outside[0].name.addr, kTexNameEnd);
  AppendTexNames(two);
  EXPECT_EQ(GetTexNameCount(), 2);
  EXPECT_EQ(NameAt(1), "y");
  DestroyTexNameList();
  EXPECT_EQ(outside[1].name.get(), std::string("y"));  // still ours to read: not freed
  delete[] outside;
}

}  // namespace
