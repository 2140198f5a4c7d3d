/*
 * Tests the cookie code. ParseCookieHeader adds to a CookieList the cookies from Cookie header
 * text, and "$" attributes go to the cookie before them. FindCookie looks a name up from a given
 * index. CookieText writes one cookie back out with its attributes.
 */
#include "http/Cookie.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex::http {
namespace {

struct Expected {
    std::string name;
    std::string value;
    std::string path;
    std::string domain;
};

// Turns the list into plain records so that a whole parse can be compared with one EXPECT_EQ.
std::vector<Expected> Parsed(const CookieList& cookies) {
    std::vector<Expected> result;
    for (std::size_t i = 0; i < cookies.Count(); ++i) {
        result.push_back({cookies[i].Name, cookies[i].Value, cookies[i].Path, cookies[i].Domain});
    }
    return result;
}

bool operator==(const Expected& a, const Expected& b) {
    return a.name == b.name && a.value == b.value && a.path == b.path && a.domain == b.domain;
}

// gtest calls this to print records when a comparison fails.
void PrintTo(const Expected& e, std::ostream* out) {
    *out << "{" << e.name << "=" << e.value << " path " << e.path << " domain " << e.domain << "}";
}

TEST(ParseCookieHeader, Pieces) {
    struct Case {
        std::string header;
        std::vector<Expected> cookies;
    };
    // Blanks are trimmed from names, but a value keeps its blanks up to ";". A ";" before any "="
    // stays part of the name, and the first "=" splits name from value. In a quoted value a
    // doubled quote gives one quote, and text after the closing quote is dropped. "$Path" and
    // "$Domain" match in any letter case and go to the cookie before them, and "$Version" is
    // ignored. With no cookie before it, a "$Path" becomes a cookie itself.
    const Case cases[] = {
        {"", {}},
        {"no equals sign", {}},
        {"a=1; b=\"x;y\"; $Path=/p", {{"a", "1", "", ""}, {"b", "x;y", "/p", ""}}},
        {"a;b=c", {{"a;b", "c", "", ""}}},
        {"  name  =  value ;next=2", {{"name", "  value ", "", ""}, {"next", "2", "", ""}}},
        {"q=\"say \"\"hi\"\"\"", {{"q", "say \"hi\"", "", ""}}},
        {"q=\"\"", {{"q", "", "", ""}}},
        {"s=1; $Domain=example.org; $Version=1; $path=/x", {{"s", "1", "/x", "example.org"}}},
        {"$Path=/first; a=1", {{"$Path", "/first", "", ""}, {"a", "1", "", ""}}},
        {"=orphan", {{"", "orphan", "", ""}}},
        {"a=", {{"a", "", "", ""}}},
        {"a=1;", {{"a", "1", "", ""}}},
        {"a=\"1\"junk; b=2", {{"a", "1", "", ""}, {"b", "2", "", ""}}},
        // A quote that is never closed takes the rest of the text as the value.
        {"u=\"abc; v=1", {{"u", "abc; v=1", "", ""}}},
        {"u=\"", {{"u", "", "", ""}}},
        {"a==b", {{"a", "=b", "", ""}}},
    };
    for (const Case& c : cases) {
        CookieList cookies;
        ParseCookieHeader(cookies, c.header);
        EXPECT_EQ(Parsed(cookies), c.cookies) << c.header;
    }
}

TEST(ParseCookieHeader, TwoHeadersAddInOrder) {
    CookieList cookies;
    ParseCookieHeader(cookies, "a=1; b=2");
    // A second header adds to the list and does not replace it.
    ParseCookieHeader(cookies, "c=3; $Path=/c");
    EXPECT_EQ(Parsed(cookies), (std::vector<Expected>{{"a", "1", "", ""}, {"b", "2", "", ""}, {"c", "3", "/c", ""}}));
}

TEST(CookieCollection, FindCookieIgnoresCaseFromAStartIndex) {
    CookieList cookies;
    ParseCookieHeader(cookies, "IDHTTPSESSIONID=a; other=b; idhttpsessionid=c");
    // The search starts at the given index and ignores letter case. It gives -1 when nothing
    // matches or the index is past the end.
    EXPECT_EQ(cookies.FindCookie(0, "IdHttpSessionId"), 0);
    EXPECT_EQ(cookies.FindCookie(1, "IdHttpSessionId"), 2);
    EXPECT_EQ(cookies.FindCookie(3, "IdHttpSessionId"), -1);
    EXPECT_EQ(cookies.FindCookie(0, "missing"), -1);
}

TEST(CookieCollection, ReferencesStayValidWhileCookiesAreAdded) {
    CookieList cookies;
    // Elements must not move when the list grows, or this reference would be left dangling after
    // the 1000 Adds.
    Cookie& first = cookies.Add();
    first.Name = "first";
    for (int i = 0; i < 1000; ++i) {
        cookies.Add();
    }
    EXPECT_EQ(first.Name, "first");
    // A new cookie starts with MaxAge -1.
    EXPECT_EQ(cookies[1].MaxAge, -1);
}

TEST(CookieText, Attributes) {
    struct Case {
        Cookie cookie;
        std::string text;
    };
    auto make = [](auto change) {
        Cookie cookie;
        cookie.Name = "n";
        cookie.Value = "v";
        change(cookie);
        return cookie;
    };
    // Attributes come out in a fixed order: Domain, Version, Path, Max-Age, Comment, Secure.
    // Max-Age is left out at -1 but written at 0.
    const Case cases[] = {
        {make([](Cookie&) {}), "n=v; Version=\"1\""},
        {make([](Cookie& c) { c.MaxAge = 0; }), "n=v; Version=\"1\"; Max-Age=0"},
        {make([](Cookie& c) {
             c.MaxAge = 600;
             c.Path = "/";
         }),
         "n=v; Version=\"1\"; Path=/; Max-Age=600"},
        {make([](Cookie& c) {
             c.Domain = "d";
             c.Path = "/p";
             c.MaxAge = 5;
             c.Comment = "a b";
             c.Secure = true;
         }),
         "n=v; Domain=d; Version=\"1\"; Path=/p; Max-Age=5; Comment=a b; Secure"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.cookie.CookieText(), c.text);
    }
}

TEST(Cookie, CopyTakesEveryStoredProperty) {
    Cookie source;
    source.Name = "n";
    source.Value = "v";
    source.Domain = "d";
    source.Path = "/p";
    source.Comment = "c";
    source.Secure = true;
    source.MaxAge = 7;
    Cookie copy = source;
    // Every property is set, so comparing CookieText checks them all at once.
    EXPECT_EQ(copy.CookieText(), source.CookieText());
}

}  // namespace
}  // namespace tolvex::http
