/*
 * Tests Basic credentials. DecodeBasicCredentials turns base64 text into bytes and throws
 * CodingTableEntryNotFound on text that is not base64. ParseAuthorization checks the scheme,
 * decodes the token and splits the result into a login name and a password.
 */
#include "http/Base64.h"
#include "http/Credentials.h"

#include <gtest/gtest.h>

#include <string>

#include "http/Error.h"

namespace tolvex::http {
namespace {

TEST(DecodeBasicCredentials, Decodes) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    // Line breaks are skipped and padding may be missing or short ("YQ=" decodes like "YQ==").
    // Bytes above 0x7f come through unchanged.
    const Case cases[] = {
        {"", ""},
        {"dXNlcjpwYXNz", "user:pass"},
        {"dXNlcjpwYTpzczo=", "user:pa:ss:"},
        {"dXNlcg==", "user"},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YQ", "a"},
        {"YWI", "ab"},
        {"dXNl\r\ncjpw\nYXNz", "user:pass"},
        {"YQ=", "a"},
        {"+/+/", "\xfb\xff\xbf"},
        {"6WzzdDrF/OR3", "\xe9l\xf3t:\xc5\xfc\xe4w"},
        // Left-over bits that are not zero give one more byte.
        {"YR", "a\x10"},
        {"YWJ", "ab\x40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeBasicCredentials(c.text), c.decoded) << c.text;
    }
}

TEST(DecodeBasicCredentials, RefusesWhatIsNotBase64) {
    const char* cases[] = {
        "Y",          // a lone last character
        "YWJjZ",      // the same after whole groups
        "YQ==YQ==",   // padding before the end
        "dXNl cjpw",  // a blank
        "dXNlcjp-",   // the URL-safe alphabet is not this one
        "\xc4\x85QQ=", "====Y",
        "YQ======",  // more padding than a group holds
        "dXNl\tcg==",
    };
    for (const char* text : cases) {
        try {
            DecodeBasicCredentials(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const CodingTableEntryNotFound& error) {
            EXPECT_STREQ(error.what(), "Coding table entry not found.");
        }
    }
}

TEST(DecodeBasicCredentials, AHugeValueDecodesWithoutGrowingBeyondItself) {
    std::string text;
    // 100000 groups of 4 characters must give 100000 × 3 = 300000 bytes.
    for (int i = 0; i < 100000; ++i) {
        text += "QUJD";
    }
    std::string decoded = DecodeBasicCredentials(text);
    EXPECT_EQ(decoded.size(), 300000U);
    EXPECT_EQ(decoded.substr(0, 6), "ABCABC");
}

TEST(ParseAuthorization, SplitsAtTheFirstColon) {
    struct Case {
        std::string value;
        bool has;
        std::string name;
        std::string password;
    };
    // The scheme matches in any letter case. Only the first colon splits, so a password may hold
    // colons. With no token, the name and the password stay empty.
    const Case cases[] = {
        {"", false, "", ""},
        {"Basic dXNlcjpwYXNz", true, "user", "pass"},
        {"basic dXNlcjpwYTpzczo=", true, "user", "pa:ss:"},
        {"BASIC dXNlcg==", true, "user", ""},
        {"Basic OnNlY3JldA==", true, "", "secret"},
        {"Basic", true, "", ""},
        {"Basic ", true, "", ""},
        // one or more blanks after the scheme
        {"Basic  dXNlcg==", true, "user", ""},
        {"Basic    dXNlcjpwYXNz", true, "user", "pass"},
    };
    for (const Case& c : cases) {
        Credentials credentials = ParseAuthorization(c.value);
        EXPECT_EQ(credentials.HasAuthorization, c.has) << c.value;
        EXPECT_EQ(credentials.LoginName, c.name) << c.value;
        EXPECT_EQ(credentials.LoginPassword, c.password) << c.value;
    }
}

TEST(ParseAuthorization, OtherSchemesAndUnreadableTokensGiveNoLogin) {
    // An unknown scheme, a blank before or after, and a token that will not decode all give
    // HasAuthorization true with an empty login. None of them throws out of ParseAuthorization.
    const char* values[] = {
        "Digest username=\"a\"", "Bearer abc", "Basicx dXNlcg==", " Basic dXNlcg==",
        "Basic dXNlcg== ",       "Basic ***",  "Basic Y",
    };
    for (const char* value : values) {
        Credentials credentials = ParseAuthorization(value);
        EXPECT_TRUE(credentials.HasAuthorization) << value;
        EXPECT_EQ(credentials.LoginName, "") << value;
        EXPECT_EQ(credentials.LoginPassword, "") << value;
    }
}

}  // namespace
}  // namespace tolvex::http
