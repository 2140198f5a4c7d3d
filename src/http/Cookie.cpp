/*
 * Builds the text of a Set-Cookie line from a Cookie, and parses Cookie header values into a
 * CookieList. CookieList uses a deque, so the parser can keep a pointer to the cookie it just
 * added while adding more.
 */
#include "http/Cookie.h"

#include "platform/AsciiText.h"

namespace tolvex::http {

// Attributes come in a fixed order, and Version is always present. For example, id/7 with Path "/"
// and MaxAge 60 gives id=7; Version="1"; Path=/; Max-Age=60.
std::string Cookie::CookieText() const {
    std::string text = Name + "=" + Value;
    if (!Domain.empty()) {
        text.append("; Domain=").append(Domain);
    }
    text.append("; Version=\"1\"");
    if (!Path.empty()) {
        text.append("; Path=").append(Path);
    }
    if (MaxAge >= 0) {
        text.append("; Max-Age=").append(std::to_string(MaxAge));
    }
    if (!Comment.empty()) {
        text.append("; Comment=").append(Comment);
    }
    if (Secure) {
        text.append("; Secure");
    }
    return text;
}

Cookie& CookieList::Add() { return cookies_.emplace_back(); }

int CookieList::FindCookie(int start, std::string_view name) const {
    // A negative start counts as 0. Callers find duplicates by calling again from the returned
    // index + 1.
    for (std::size_t i = start < 0 ? 0 : static_cast<std::size_t>(start); i < cookies_.size(); ++i) {
        if (platform::SameTextIgnoringCase(cookies_[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// The value of a quoted cookie value starting at the opening quote at p; p ends past the
// closing quote, or at the end of the text when the quote is never closed.
std::string QuotedValue(std::string_view text, std::size_t& p) {
    // For the text "a""b" the first quote at 2 yields a. The doubled quote adds one " and resumes
    // at 4, and the quote at 5 closes, giving a"b with p = 6.
    std::string value;
    std::size_t from = p + 1;
    for (;;) {
        std::size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) {
            value.append(text.substr(from));
            p = text.size();
            return value;
        }
        value.append(text.substr(from, quote - from));
        if (quote + 1 < text.size() && text[quote + 1] == '"') {
            value.push_back('"');
            from = quote + 2;
            continue;
        }
        p = quote + 1;
        return value;
    }
}

}  // namespace

void ParseCookieHeader(CookieList& cookies, std::string_view text) {
    Cookie* current = nullptr;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t equals = text.find('=', p);
        if (equals == std::string_view::npos) {
            return;
        }
        // Only the name is trimmed. An unquoted value keeps its blanks, so a= 1 gives the value "
        // 1".
        std::string_view name = platform::TrimText(text.substr(p, equals - p));
        p = equals + 1;
        std::string value;
        if (p < text.size() && text[p] == '"') {
            value = QuotedValue(text, p);
        } else {
            std::size_t semicolon = text.find(';', p);
            std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
            value.assign(text.substr(p, end - p));
            p = end;
        }
        // A $ name before any cookie has no current cookie, so it becomes a cookie of its own. $
        // names other than Path and Domain are dropped.
        if (!name.empty() && name.front() == '$' && current != nullptr) {
            std::string upper = platform::UpperAsciiText(name);
            if (upper == "$PATH") {
                current->Path = std::move(value);
            } else if (upper == "$DOMAIN") {
                current->Domain = std::move(value);
            }
        } else {
            current = &cookies.Add();
            current->Name.assign(name);
            current->Value = std::move(value);
        }
        // After a closing quote, anything up to the next ";" is skipped, so a="x"junk;b=1 yields
        // a=x and b=1.
        std::size_t semicolon = text.find(';', p);
        if (semicolon == std::string_view::npos) {
            return;
        }
        p = semicolon + 1;
    }
}

}  // namespace tolvex::http
