/*
 * Checks the text pieces a folder listing is built from: size text, icon extension, HTML escaping
 * and link encoding. Each Write function fills a buffer the caller sized with the matching Room
 * function or constant. The local wrappers keep only what was written. The link test ties the
 * encoder to DecodeRequestPath: every encoded name must decode back to itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "request/ByteText.h"
#include "request/ListingText.h"
#include "request/PathDecoding.h"

namespace tolvex::request {
namespace {

// kSizeTextRoom is the buffer bound for any int64 size, and the string is built from what
// WriteSizeText wrote into it.
std::string Size(std::int64_t bytes) {
    char out[kSizeTextRoom];
    return std::string(out, WriteSizeText(out, bytes));
}

// HtmlEscapedRoom(n) is the bound for n input bytes. WriteHtmlEscaped returns a pointer past its
// last byte, so the difference from data() is the length kept by resize.
std::string Escaped(std::string_view text) {
    std::string out(HtmlEscapedRoom(text.size()), '\0');
    out.resize(static_cast<std::size_t>(WriteHtmlEscaped(out.data(), text) - out.data()));
    return out;
}

std::string Encoded(std::string_view name) {
    std::string out(LinkEncodedRoom(name.size()), '\0');
    out.resize(static_cast<std::size_t>(WriteLinkEncoded(out.data(), name) - out.data()));
    return out;
}

// Below 1048576 the text is whole kilobytes rounded down, so 1023 gives 0 and 1048575 gives 1023.
// From there on it is whole megabytes: 5 << 30 gives 5120, and INT64_MAX, just under 2^63, gives
// 2^43 − 1 = 8796093022207.
TEST(WriteSizeTextTest, KilobytesBelowOneMegabyteThenMegabytes) {
    EXPECT_EQ(Size(0), "0&nbsp;KB");
    EXPECT_EQ(Size(1023), "0&nbsp;KB");
    EXPECT_EQ(Size(1024), "1&nbsp;KB");
    EXPECT_EQ(Size(1048575), "1023&nbsp;KB");
    EXPECT_EQ(Size(1048576), "1&nbsp;MB");
    EXPECT_EQ(Size(std::int64_t{5} << 30), "5120&nbsp;MB");
    EXPECT_EQ(Size(INT64_MAX), "8796093022207&nbsp;MB");
}

// The extension always equals SplitText's last piece on '.', so "README" gives itself, and
// "notes." and "" give an empty extension.
TEST(IconExtensionTest, LastPieceOfTheNameSplitAtDots) {
    for (const char* name : {"archive.tar.gz", "README", ".htaccess", "notes.", "a..b", ""}) {
        EXPECT_EQ(IconExtension(name), SplitText(name, '.').back()) << name;
    }
    EXPECT_EQ(IconExtension("archive.tar.gz"), "gz");
    EXPECT_EQ(IconExtension("notes."), "");
}

// An existing entity is escaped again (&amp; becomes &amp;amp;), a single quote becomes &#39;, and
// a byte above 0x7F passes through unchanged.
TEST(WriteHtmlEscapedTest, MarkupCharactersBecomeEntities) {
    EXPECT_EQ(Escaped("\"\"\""), "&quot;&quot;&quot;");  // the most room a byte can take
    EXPECT_EQ(Escaped("<b a='1' c=\"2\">&amp;</b>\xB3"),
              "&lt;b a=&#39;1&#39; c=&quot;2&quot;&gt;&amp;amp;&lt;/b&gt;\xB3");
}

// Only unreserved characters and '%' may appear in the encoded name, and decoding "/" plus the
// link must give "/" plus the name. This holds for UTF-8 names as well as for reserved characters.
TEST(WriteLinkEncodedTest, EveryNameComesBackFromTheRequestDecoder) {
    const std::string names[] = {"plik.txt",        "a b+c%d#e?f", "x'y\"z<>", "C:dysk",           "Łódź",
                                 "Привет",          "日本",        "café ñ",   "\xF0\x9F\x90\xA2", "Ä…x",
                                 "~under_score-1.2"};
    for (const std::string& name : names) {
        const std::string link = Encoded(name);
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
                  std::string::npos)
            << link;
        EXPECT_EQ(DecodeRequestPath("/" + link), "/" + name) << link;
    }
    // A space becomes %20, '+' becomes %2B because the decoder keeps a literal '+', and a lone
    // high byte is escaped as it is in uppercase hex.
    EXPECT_EQ(Encoded("a b\xB3+"), "a%20b%B3%2B");
}

}  // namespace
}  // namespace tolvex::request
