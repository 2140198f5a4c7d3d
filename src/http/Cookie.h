#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tolvex::http {

// One cookie of a Cookie header or of a Set-Cookie line. Copying copies all seven properties.
class Cookie {
public:
    std::string Name;
    std::string Value;
    std::string Domain;
    std::string Path;
    std::string Comment;
    bool Secure = false;
    long long MaxAge = -1;  // -1: no Max-Age attribute

    // The value of the Set-Cookie line: Name=Value; Domain=..; Version="1"; Path=..;
    // Max-Age=..; Comment=..; Secure (empty attributes left out, values unquoted).
    std::string CookieText() const;
};

// Ordered cookies; references from Add and operator[] stay valid while cookies are added.
class CookieList {
public:
    // Appends a cookie with the defaults and returns it.
    Cookie& Add();
    std::size_t Count() const { return cookies_.size(); }
    Cookie& operator[](std::size_t index) { return cookies_[index]; }
    const Cookie& operator[](std::size_t index) const { return cookies_[index]; }
    // First index at or after start whose Name equals name ignoring case, or -1.
    int FindCookie(int start, std::string_view name) const;
    void Clear() { cookies_.clear(); }

private:
    std::deque<Cookie> cookies_;
};

// Adds the cookies of one Cookie header value: name=value pieces cut at ";", a value in double
// quotes may hold ";" (a doubled quote inside is one quote), "$Path" and "$Domain" set the
// current cookie. An unclosed quote takes the rest of the text. The "=" is searched across
// ";", so "a;b=c" is one cookie named "a;b".
void ParseCookieHeader(CookieList& cookies, std::string_view text);

}  // namespace tolvex::http
