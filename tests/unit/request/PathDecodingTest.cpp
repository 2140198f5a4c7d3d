#include <gtest/gtest.h>

#include <string>

#include "request/PathDecoding.h"

namespace tolvex::request {
namespace {

struct DecodeCase {
    const char* Input;
    std::string Expected;
};

class DecodeRequestPathTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRequestPathTest, GivesDecodedPath) { EXPECT_EQ(DecodeRequestPath(GetParam().Input), GetParam().Expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRequestPathTest,
    ::testing::Values(DecodeCase{"/a%20b/", "/a b/"}, DecodeCase{"/a+b/", "/a+b/"},
                      DecodeCase{"/C++%20notatki.txt", "/C++ notatki.txt"}, DecodeCase{"/%41%4a%4A/", "/AJJ/"},
                      // Łódź in UTF-8, escapes in either case, stays UTF-8
                      DecodeCase{"/%c5%81%c3%b3d%c5%BA/", "/Łódź/"}, DecodeCase{"/%C5%81%C3%B3d%C5%ba/", "/Łódź/"},
                      DecodeCase{"/\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA/",
                                 "/Łódź/"},
                      // every other letter too: é, ñ, Cyrillic, CJK, an emoji
                      DecodeCase{"/caf%C3%A9%20%C3%B1/", "/café ñ/"},
                      DecodeCase{"/%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt", "/Привет.txt"},
                      DecodeCase{"/%E6%97%A5%E6%9C%AC.mp3", "/日本.mp3"},
                      DecodeCase{"/%F0%9F%90%A2", "/\xF0\x9F\x90\xA2"},
                      // UTF-8 whose Windows-1250 reading looks like a Polish letter stays what it is
                      DecodeCase{"/%C3%84%E2%80%A6x.txt", "/Ä…x.txt"}, DecodeCase{"/%C4%85", "/ą"},
                      // not UTF-8: Windows-1250, as old pages and clients send it
                      DecodeCase{"/%A3%F3d%9F/", "/Łódź/"}, DecodeCase{"/%B9%E6", "/ąć"},
                      DecodeCase{"/\xA3\xF3"
                                 "d\x9F/",
                                 "/Łódź/"},
                      DecodeCase{"/%C4", "/Ä"}, DecodeCase{"/%C5%81%B3", "/Ĺ\xC2\x81ł"},
                      // a malformed escape leaves everything undecoded
                      DecodeCase{"/a+b/%zz", "/a+b/%zz"}, DecodeCase{"/a+b/%", "/a+b/%"}, DecodeCase{"/x%4g", "/x%4g"},
                      DecodeCase{"/%20/%g0", "/%20/%g0"}, DecodeCase{"/%C5%81/%", "/%C5%81/%"},
                      // one hex digit at the very end is that digit's value
                      DecodeCase{"/x%4", std::string("/x\x04", 3)}, DecodeCase{"/x%f", "/x\x0F"},
                      DecodeCase{"/a%00b", std::string("/a\0b", 4)}, DecodeCase{"/%2e%2e/plik.txt", "/../plik.txt"},
                      DecodeCase{"/a%5Cb/", "/a\\b/"}, DecodeCase{"/a%7Cb/", "/a|b/"}, DecodeCase{"/%2B", "/+"},
                      DecodeCase{"*", "*"}, DecodeCase{"", ""}));

}  // namespace
}  // namespace tolvex::request
