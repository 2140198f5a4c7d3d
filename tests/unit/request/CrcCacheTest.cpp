#include "request/CrcCache.h"

#include <gtest/gtest.h>

namespace tolvex::request {
namespace {

ZipFileStamp File(std::uint64_t inode) { return ZipFileStamp{1, inode, 100, 5}; }

// The least lately used is forgotten first; what is kept only ever grows; a file that
// differs in any part of its stamp is another file.
TEST(CrcCache, KeepsTheLatelyUsedAndTheLongestProgress) {
    CrcCache cache(2);
    cache.Keep(File(1), {100, 11});
    cache.Keep(File(2), {50, 22});
    ASSERT_TRUE(cache.Find(File(1)));  // now the latest used
    cache.Keep(File(3), {100, 33});
    EXPECT_FALSE(cache.Find(File(2)));
    EXPECT_EQ(cache.Find(File(1))->Crc, 11u);
    EXPECT_EQ(cache.Find(File(3))->Crc, 33u);

    cache.Keep(File(3), {10, 99});  // less than known: no change
    EXPECT_EQ(cache.Find(File(3))->Covered, 100u);
    for (const ZipFileStamp& other :
         {ZipFileStamp{2, 3, 100, 5}, ZipFileStamp{1, 3, 101, 5}, ZipFileStamp{1, 3, 100, 6}}) {
        EXPECT_FALSE(cache.Find(other));
    }
    cache.Keep(File(4), {0, 0});  // nothing covered: nothing to keep
    EXPECT_FALSE(cache.Find(File(4)));
}

}  // namespace
}  // namespace tolvex::request
