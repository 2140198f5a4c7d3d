#include "request/CompressedPages.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Gunzip.h"

namespace tolvex::request {
namespace {

TEST(CompressedPages, AnUnchangedPageIsCompressedOnce) {
    CompressedPages pages;
    const std::string page(100000, 'x');
    const auto first = pages.For(page);
    EXPECT_EQ(testing::Gunzip(*first), page);
    EXPECT_EQ(pages.For(std::string(page)), first);  // the same bytes elsewhere: the kept form
    const std::string changed = page + "y";
    const auto other = pages.For(changed);
    EXPECT_NE(other, first);
    EXPECT_EQ(testing::Gunzip(*other), changed);
}

TEST(CompressedPages, KeepsOnlyWhatFitsTheMostLatelyAskedFirst) {
    // each page of 1000 bytes with its compressed form fits once into 1500 bytes, twice not
    CompressedPages pages(1500);
    const std::string a(1000, 'a'), b(1000, 'b'), huge(5000, 'h');
    const auto keptA = pages.For(a);
    EXPECT_EQ(pages.For(a), keptA);
    const auto keptB = pages.For(b);
    EXPECT_EQ(pages.For(b), keptB);
    EXPECT_NE(pages.For(a), keptA);  // a gave way to b, and is compressed again
    // a page too large to keep is compressed every time, and pushes nothing out
    const auto keptNowA = pages.For(a);
    EXPECT_NE(pages.For(huge), pages.For(huge));
    EXPECT_EQ(pages.For(a), keptNowA);
}

}  // namespace
}  // namespace tolvex::request
