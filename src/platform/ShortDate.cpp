#include "platform/ShortDate.h"

#include <langinfo.h>

#include <array>
#include <clocale>
#include <ctime>

#include "platform/CodePage.h"

namespace tolvex::platform {

namespace {

constexpr const char* kFallbackFormat = "%Y-%m-%d";

const std::string& DateFormat() {
    static const std::string format = [] {
        const char* name = std::setlocale(LC_TIME, nullptr);
        const char* f = ::nl_langinfo(D_FMT);
        return ShortDateFormat(name != nullptr ? name : "C", f != nullptr ? f : "");
    }();
    return format;
}

std::string Format(const std::tm& local, const char* format) {
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// A span of time [From, To) known to lie within one local day, with its text.
struct CachedDay {
    std::int64_t From = 0;
    std::int64_t To = 0;
    std::string Text;
};

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kHour = 3600;

// A listing formats thousands of dates, mostly of few distinct days, and localtime_r takes
// a process-wide lock; each thread keeps the days it has seen in a small direct-mapped cache.
thread_local std::array<CachedDay, 64> tCache;

std::size_t Slot(std::int64_t utcDay) { return static_cast<std::size_t>(utcDay) % tCache.size(); }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string ShortDateFormat(std::string_view timeLocale, std::string_view localeFormat) {
    const bool plainC = timeLocale == "C" || timeLocale == "POSIX" || timeLocale.starts_with("C.");
    return plainC || localeFormat.empty() ? std::string(kFallbackFormat) : std::string(localeFormat);
}

std::string FormatShortDate(std::int64_t unixSeconds) {
    const std::int64_t utcDay = FloorDiv(unixSeconds, kDay);
    for (std::int64_t d = utcDay - 1; d <= utcDay + 1; ++d) {
        const CachedDay& cached = tCache[Slot(d)];
        if (unixSeconds >= cached.From && unixSeconds < cached.To) {
            return cached.Text;
        }
    }

    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (::localtime_r(&t, &local) == nullptr) {
        return std::string();
    }
    std::string text = Format(local, DateFormat().c_str());
    if (!IsValidUtf8(text)) {
        // a locale that is not UTF-8 could give bytes no page could carry: ISO digits instead
        text = Format(local, kFallbackFormat);
    }

    // The local midnight lies within an hour of t minus the wall-clock time of day (a DST
    // change moves it), and a local day lasts 23 to 25 hours; the span below is safely
    // inside this day.
    const std::int64_t midnight = unixSeconds - (local.tm_hour * kHour + local.tm_min * 60 + local.tm_sec);
    CachedDay& slot = tCache[Slot(utcDay)];
    slot.From = midnight + kHour;
    slot.To = midnight + kDay - 2 * kHour;
    slot.Text = text;
    return text;
}

}  // namespace tolvex::platform
