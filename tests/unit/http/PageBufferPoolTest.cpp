#include <gtest/gtest.h>

#include <string>

#include "http/PageBufferPool.h"

namespace tolvex::http {
namespace {

TEST(PageBufferPoolTest, KeepsAFewBuffersUpToTheirLimit) {
    PageBufferPool pool(/*maxKept=*/2, /*maxBytes=*/1000);
    EXPECT_EQ(pool.Take().capacity(), std::string().capacity());  // nothing kept yet

    std::string small(100, 'a');
    const char* smallRoom = small.data();
    std::string tooLarge(2000, 'b');
    pool.Give(std::move(tooLarge));  // larger than the limit: freed
    pool.Give(std::move(small));
    pool.Give(std::string(200, 'c'));
    pool.Give(std::string(300, 'd'));  // a third one: freed

    std::string a = pool.Take();
    std::string b = pool.Take();
    EXPECT_EQ(pool.Take().size(), 0u);
    EXPECT_EQ(a.size() + b.size(), 300u);  // the 100 and the 200 came back, their room with them
    EXPECT_TRUE(a.data() == smallRoom || b.data() == smallRoom);
}

}  // namespace
}  // namespace tolvex::http
