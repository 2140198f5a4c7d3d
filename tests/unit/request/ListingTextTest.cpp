#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "request/ByteText.h"
#include "request/ListingText.h"
#include "request/PathDecoding.h"

namespace tolvex {
namespace {

std::string Size(std::int64_t bytes) {
    std::string out;
    AppendSizeText(out, bytes);
    return out;
}

TEST(AppendSizeTextTest, KilobytesBelowOneMegabyteThenMegabytes) {
    EXPECT_EQ(Size(0), "0&nbsp;KB");
    EXPECT_EQ(Size(1023), "0&nbsp;KB");
    EXPECT_EQ(Size(1024), "1&nbsp;KB");
    EXPECT_EQ(Size(1048575), "1023&nbsp;KB");
    EXPECT_EQ(Size(1048576), "1&nbsp;MB");
    EXPECT_EQ(Size(std::int64_t{5} << 30), "5120&nbsp;MB");
}

TEST(IconExtensionTest, LastPieceOfTheNameSplitAtDots) {
    for (const char* name : {"archive.tar.gz", "README", ".htaccess", "notes.", "a..b", ""}) {
        EXPECT_EQ(IconExtension(name), SplitText(name, '.').back()) << name;
    }
    EXPECT_EQ(IconExtension("archive.tar.gz"), "gz");
    EXPECT_EQ(IconExtension("notes."), "");
}

TEST(AppendHtmlEscapedTest, MarkupCharactersBecomeEntities) {
    std::string out = "x";
    AppendHtmlEscaped(out, "<b a='1' c=\"2\">&amp;</b>\xB3");
    EXPECT_EQ(out, "x&lt;b a=&#39;1&#39; c=&quot;2&quot;&gt;&amp;amp;&lt;/b&gt;\xB3");
}

TEST(AppendLinkEncodedTest, EveryNameComesBackFromTheRequestDecoder) {
    const std::string names[] = {"plik.txt",  "a b+c%d#e?f", "x'y\"z<>", "C:dysk",
                                 "\xA3\xF3" "d\x9F",  // Łódź in Windows-1250
                                 "~under_score-1.2"};
    for (const std::string& name : names) {
        std::string link;
        AppendLinkEncoded(link, name);
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
                  std::string::npos)
            << link;
        EXPECT_EQ(DecodeRequestPath("/" + link), "/" + name) << link;
    }
    std::string link;
    AppendLinkEncoded(link, "a b\xB3+");
    EXPECT_EQ(link, "a%20b%B3%2B");
}

}  // namespace
}  // namespace tolvex
