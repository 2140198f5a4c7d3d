/*
 * Converts between Unix seconds and the date text used in HTTP headers. FormatHttpDate always
 * writes the fixed-width GMT form. ParseHttpDate accepts that form, the dashed form with a
 * two-digit year, and the asctime form. It reads each form with a DateReader cursor whose methods
 * move forward only as far as they match, then turns the fields into seconds, using std::chrono to
 * check the calendar.
 */
#include "http/HttpDate.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace tolvex::http {
namespace {

// kDays is indexed by weekday::c_encoding, so Sunday is 0; kMonths is indexed by month minus 1.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the fields of a date one by one; any surprise makes the whole date unreadable.
class DateReader {
public:
    explicit DateReader(std::string_view text) : text_(text) {}

    bool Literal(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return false;
        at_ += expected.size();
        return true;
    }
    bool Blanks() {
        // Blanks needs at least one space but accepts more, as in the padded asctime day "Nov  6".
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        return at_ > start;
    }
    std::optional<int> Number(std::size_t minDigits, std::size_t maxDigits) {
        int value = 0;
        std::size_t digits = 0;
        // Reading stops after maxDigits even when more digits follow, and those leftover digits
        // make the next field fail. Digits read before a failure stay consumed. With at most four
        // digits the value stays far from int overflow, and it is never negative.
        while (at_ < text_.size() && digits < maxDigits && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = value * 10 + (text_[at_++] - '0');
            ++digits;
        }
        if (digits < minDigits) return std::nullopt;
        return value;
    }
    std::optional<int> Month() {
        // The match is case-sensitive, so "nov" is not a month. A failed Literal does not move the
        // cursor, so every name is tried from the same place.
        for (std::size_t m = 0; m < kMonths.size(); ++m) {
            if (Literal(kMonths[m])) return static_cast<int>(m) + 1;
        }
        return std::nullopt;
    }
    // A day name, short or long ("Sun", "Sunday"): it says nothing the date does not.
    bool DayName() {
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])))
            ++at_;
        // The letters are not checked against kDays; any run of three or more letters passes.
        return at_ - start >= 3;
    }
    bool Time(int& hour, int& minute, int& second) {
        // Hour, minute and second each take exactly two digits; their ranges are checked later, in
        // UnixSeconds.
        const auto h = Number(2, 2);
        if (!h || !Literal(":")) return false;
        const auto m = Number(2, 2);
        if (!m || !Literal(":")) return false;
        const auto s = Number(2, 2);
        if (!s) return false;
        hour = *h;
        minute = *m;
        second = *s;
        return true;
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::optional<std::int64_t> UnixSeconds(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // ok() rejects a day past the end of its month, including 29 February outside leap years. A
    // second of 60 is accepted and simply adds one second. Example: 1994-11-06 is day 9075 since
    // the epoch, so 08:49:37 gives 9075 * 86400 + 31777 = 784111777.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return sys_days(date).time_since_epoch().count() * std::int64_t{86400} + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::string FormatHttpDate(std::int64_t unixSeconds) {
    using namespace std::chrono;
    // This is floor division for negative input. Example: -1 gives (-1 - 86399) / 86400 = -1, the
    // day 1969-12-31, and inDay 86399, that is 23:59:59. inDay always falls in [0, 86399].
    const sys_days days{std::chrono::days(unixSeconds >= 0 ? unixSeconds / 86400 : (unixSeconds - 86399) / 86400)};
    const std::int64_t inDay = unixSeconds - days.time_since_epoch().count() * std::int64_t{86400};
    const year_month_day date(days);
    const weekday day(days);
    char text[40];
    // Example: 784111777 is written as "Sun, 06 Nov 1994 08:49:37 GMT". snprintf cuts the text
    // short rather than overrunning the buffer.
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[day.c_encoding()].data(),
                  static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                  static_cast<int>(date.year()), static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60));
    return text;
}

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
    int hour = 0, minute = 0, second = 0;
    {
        // "Sun, 06 Nov 1994 08:49:37 GMT" and "Sunday, 06-Nov-94 08:49:37 GMT"
        DateReader in(text);
        // Once a day name, a comma and a blank have been read, the text is held to the first two
        // forms: any later mismatch returns nullopt, and the asctime form is not tried.
        if (in.DayName() && in.Literal(",") && in.Blanks()) {
            const auto day = in.Number(1, 2);
            // A dash right after the day selects the dashed form, and the month must then be
            // followed by a dash too; otherwise both separators are blanks.
            const bool dashes = in.Literal("-");
            if (day && (dashes || in.Blanks())) {
                const auto month = in.Month();
                if (month && (dashes ? in.Literal("-") : in.Blanks())) {
                    auto year = in.Number(2, 4);
                    if (year && in.Blanks() && in.Time(hour, minute, second) && in.Blanks() && in.Literal("GMT") &&
                        in.AtEnd()) {
                        // Two-digit years below 70 mean 20xx and the rest 19xx: "94" gives 1994
                        // and "05" gives 2005.
                        if (*year < 100) *year += *year < 70 ? 2000 : 1900;
                        return UnixSeconds(*year, *month, *day, hour, minute, second);
                    }
                }
            }
            return std::nullopt;
        }
    }
    // "Sun Nov  6 08:49:37 1994"
    DateReader in(text);
    if (!in.DayName() || !in.Blanks()) return std::nullopt;
    const auto month = in.Month();
    if (!month || !in.Blanks()) return std::nullopt;
    const auto day = in.Number(1, 2);
    if (!day || !in.Blanks() || !in.Time(hour, minute, second) || !in.Blanks()) return std::nullopt;
    // The asctime year takes exactly four digits.
    const auto year = in.Number(4, 4);
    if (!year || !in.AtEnd()) return std::nullopt;
    return UnixSeconds(*year, *month, *day, hour, minute, second);
}

}  // namespace tolvex::http
