// The areas file a sysop writes for make-list.
#include <gtest/gtest.h>

#include "tools/make-list/area_list.h"

namespace make_list {
namespace {

TEST(AreaListTest, ReadsTitlesAndDirectoriesAroundCommentsAndBlankLines) {
  const AreaList list = ParseAreaList(
      "\xEF\xBB\xBF# The board's areas, after a byte-order mark\r\n"
      "\r\n"
      "Uploads | /srv/bbs/files/uploads\r\n"
      "  Games|games  \n"
      "Fish | chips | /srv/fish\n"
      "   # indented comment\n",
      "/etc/tembrel");
  ASSERT_TRUE(list.errors.empty());
  ASSERT_EQ(list.areas.size(), 3u);
  EXPECT_EQ(list.areas[0].title, "Uploads");
  EXPECT_EQ(list.areas[0].directory, "/srv/bbs/files/uploads");
  EXPECT_EQ(list.areas[0].line, 3u);
  EXPECT_EQ(list.areas[1].title, "Games");
  EXPECT_EQ(list.areas[1].directory, "/etc/tembrel/games") << "relative to the areas file";
  EXPECT_EQ(list.areas[2].title, "Fish | chips") << "split at the last bar";
  EXPECT_EQ(list.areas[2].directory, "/srv/fish");
  EXPECT_EQ(list.areas[2].number, 3u);
}

TEST(AreaListTest, ReportsLinesThatNameNoAreaAndNumbersTheRest) {
  const AreaList list =
      ParseAreaList("no bar here\nFirst | one\nEmpty |   \n | untitled\nLast | two", "");
  ASSERT_EQ(list.errors.size(), 2u);
  EXPECT_EQ(list.errors[0].line, 1u);
  EXPECT_EQ(list.errors[1].line, 3u);
  ASSERT_EQ(list.areas.size(), 3u);
  EXPECT_EQ(list.areas[0].number, 1u);
  EXPECT_EQ(list.areas[1].title, "");
  EXPECT_EQ(list.areas[1].number, 2u);
  EXPECT_EQ(list.areas[2].directory, "two") << "the last line needs no line end";
  EXPECT_EQ(list.areas[2].number, 3u);
}

}  // namespace
}  // namespace make_list
