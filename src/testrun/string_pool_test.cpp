/*
 * Checks that the pool numbers each string once, the empty string included, and that numbers and
 * byte count hold as it grows.
 */
#include "testrun/string_pool.h"

#include <string>

#include <gtest/gtest.h>

namespace thicket::testrun {

namespace {

TEST(StringPool, KeepsEachStringOnceByNumber) {
  StringPool pool;
  EXPECT_EQ(StringPool::kNone, pool.find("lamp"));
  const std::uint32_t lamp = pool.add("lamp");
  const std::uint32_t empty = pool.add("");
  EXPECT_NE(lamp, empty);
  // The same text from a std::string returns the existing number instead of adding a new one.
  EXPECT_EQ(lamp, pool.add(std::string("lamp")));
  EXPECT_EQ(lamp, pool.find("lamp"));
  EXPECT_EQ("lamp", pool.at(lamp));
  EXPECT_EQ("", pool.at(empty));
  const std::size_t bytes = pool.bytes();
  // Two entries are kept, each costing at least kEntryBytes.
  EXPECT_GE(bytes, 2 * StringPool::kEntryBytes);
  // Many more strings move none of those kept: their numbers and views hold.
  for (int i = 0; i < 10000; ++i) pool.add("s" + std::to_string(i));
  EXPECT_EQ(lamp, pool.find("lamp"));
  EXPECT_EQ("lamp", pool.at(lamp));
  EXPECT_GT(pool.bytes(), bytes);
}

}  // namespace

}  // namespace thicket::testrun
