// Commands and their sections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/pdl/PDLCommand/ACommand.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABuffer;

// The three kinds of section are an owning buffer that shares its bytes, a borrowed pointer, and a
// private copy. An empty buffer, a null pointer or a zero length adds no section, which leaves 3
// sections and 3 + 2 + 1 = 6 bytes.
TEST(CommandTest, CollectsSectionsInOrder) {
  ACommand command;
  const ABuffer shared("abc", 3);
  command.Add(shared);
  command.Add(ABuffer());  // nothing
  unsigned char borrowed[] = {'d', 'e'};
  EXPECT_TRUE(command.Add(borrowed, 2));
  EXPECT_FALSE(command.Add(nullptr, 5));
  EXPECT_FALSE(command.Add(borrowed, 0));
  unsigned char copied[] = {'f'};
  command.AddByCopy(copied, 1);
  command.AddByCopy(nullptr, 1);
  copied[0] = 'X';    // the copy does not see it
  borrowed[1] = 'E';  // the borrowed section does

  ASSERT_EQ(command.GetSections().size(), 3u);
  EXPECT_EQ(command.GetTotal(), 6u);
  EXPECT_EQ(command.GetSections()[0].GetData(), shared.data());  // shared, not copied
  // One reference is held by the local buffer and one by the section.
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_EQ(command.GetSections()[1].GetData(), borrowed);

  std::string out(6, '.');
  command.CopyOutData(reinterpret_cast<unsigned char*>(out.data()), 6);
  EXPECT_EQ(out, "abcdEf");

  const ACommand copy = command;  // shares the owning sections' bytes
  EXPECT_EQ(copy.GetSections()[0].GetData(), shared.data());
  EXPECT_EQ(shared.use_count(), 3);
  EXPECT_EQ(copy.GetTotal(), 6u);
}

// The lengths cover nothing, part of a section, the exact boundary at 3, and 4, which ends one
// byte into the second section. The dots after the copied bytes prove that nothing is written past
// the length.
TEST(CommandTest, CopiesAtMostTheLengthAsked) {
  ACommand command;
  command.Add(ABuffer("abc", 3));
  command.Add(ABuffer("def", 3));
  for (unsigned long length : {0ul, 2ul, 3ul, 4ul}) {
    std::string out(8, '.');
    command.CopyOutData(reinterpret_cast<unsigned char*>(out.data()), length);
    EXPECT_EQ(out, std::string("abcdef").substr(0, length) + std::string(8 - length, '.'))
        << length;
  }
}

}  // namespace
