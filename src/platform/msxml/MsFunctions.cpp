#include "platform/msxml/MsFunctions.h"

#include "platform/Text.h"
#include "platform/msxml/SortCollation.h"

#include <libxml/tree.h>
#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace zv {
namespace {

constexpr const char* kMsNamespace = "urn:schemas-microsoft-com:xslt";

// A formatted date is a line of text; a picture that would make more than this is refused
// rather than filling memory.
constexpr size_t kMaxFormattedBytes = 1 << 20;

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// ---- Arguments, results and errors ----------------------------------------------------------

// Stops the transformation with `message` as its reason (the Windows processor fails the same
// way on an unknown locale or option).
void Fail(xmlXPathParserContextPtr ctxt, const std::string& message) {
    if (xsltTransformContextPtr transform = xsltXPathGetTransformContext(ctxt)) {
        // Straight to the run's handler: xsltTransformError would put a line naming only the
        // instruction first, and the first line is what a failed view shows.
        if (transform->error != nullptr)
            transform->error(transform->errctx, "%s\n", message.c_str());
        else
            xsltTransformError(transform, nullptr, nullptr, "%s\n", message.c_str());
        transform->state = XSLT_STATE_STOPPED;
    }
    xmlXPathErr(ctxt, XPATH_INVALID_OPERAND);
}

// Pops the top argument as a string (any type is converted as string() does).
std::optional<std::string> PopString(xmlXPathParserContextPtr ctxt) {
    xmlChar* value = xmlXPathPopString(ctxt);
    if (value == nullptr || ctxt->error != XPATH_EXPRESSION_OK) {
        xmlFree(value);
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

void Return(xmlXPathParserContextPtr ctxt, xmlXPathObjectPtr value) {
    if (value == nullptr)
        xmlXPathErr(ctxt, XPATH_MEMORY_ERROR);
    else
        valuePush(ctxt, value);
}

void ReturnString(xmlXPathParserContextPtr ctxt, const std::string& text) {
    Return(ctxt, xmlXPathNewString(X(text.c_str())));
}

// Runs a function body; nothing may leave through the library's C frames.
template <typename Body> void Guarded(xmlXPathParserContextPtr ctxt, const char* name, Body body) {
    try {
        body();
    } catch (const std::bad_alloc&) {
        Fail(ctxt, std::string(name) + ": out of memory");
    } catch (const std::exception& e) {
        Fail(ctxt, std::string(name) + ": " + e.what());
    }
}

// ---- XML Schema dates and times -------------------------------------------------------------

// A date, time or both as written in XML Schema; fields not given are 0 (dates) or absent.
struct Moment {
    int year = 0;
    int month = 0;
    int day = 0;
    bool hasTime = false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string fraction; // the digits after the seconds' point
    bool hasZone = false;
    int zoneMinutes = 0; // east of UTC
};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year == 0 || IsLeapYear(year))) // no year: February may have 29
        return 29;
    return days[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar, and back.
long DaysFromCivil(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yearOfEra = y - era * 400;
    const long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long days, int& year, int& month, int& day) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// 0 for Sunday.
int Weekday(int year, int month, int day) {
    const long days = DaysFromCivil(year, month, day);
    return static_cast<int>(((days % 7) + 11) % 7);
}

// Moves a whole date by `delta` days; false when it leaves the years 1 to 9999.
bool AddDays(Moment& m, long delta) {
    CivilFromDays(DaysFromCivil(m.year, m.month, m.day) + delta, m.year, m.month, m.day);
    return m.year >= 1 && m.year <= 9999;
}

class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ == text_.size(); }
    bool Next(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool Take(char c) {
        if (!Next(c))
            return false;
        ++pos_;
        return true;
    }
    bool Take(std::string_view s) {
        if (text_.substr(pos_, s.size()) != s)
            return false;
        pos_ += s.size();
        return true;
    }
    bool NextIsDigit() const {
        return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    }
    // Exactly `count` digits.
    bool Number(size_t count, int& value) {
        value = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!NextIsDigit())
                return false;
            value = value * 10 + (text_[pos_++] - '0');
        }
        return true;
    }
    std::string Digits() {
        const size_t start = pos_;
        while (NextIsDigit())
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

  private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool ReadTime(Scanner& in, Moment& m) {
    m.hasTime = true;
    if (!in.Number(2, m.hour) || !in.Take(':') || !in.Number(2, m.minute) || !in.Take(':') ||
        !in.Number(2, m.second))
        return false;
    if (in.Take('.')) {
        m.fraction = in.Digits();
        if (m.fraction.empty())
            return false;
    }
    return true;
}

bool ReadZone(Scanner& in, Moment& m) {
    if (in.Take('Z')) {
        m.hasZone = true;
        return true;
    }
    const bool east = in.Next('+');
    if (!east && !in.Next('-'))
        return true;
    in.Take(east ? '+' : '-');
    int hours = 0;
    int minutes = 0;
    if (!in.Number(2, hours) || !in.Take(':') || !in.Number(2, minutes) || minutes > 59 ||
        hours * 60 + minutes > 14 * 60)
        return false;
    m.hasZone = true;
    m.zoneMinutes = (east ? 1 : -1) * (hours * 60 + minutes);
    return true;
}

// dateTime, date, time, gYearMonth, gYear, gMonthDay, gMonth, gDay; years 1 to 9999 only (the
// Windows processor gives no result for negative or five-digit years either). "24:00:00" is
// midnight at the end of its day.
std::optional<Moment> ParseMoment(std::string_view text) {
    Scanner in(TrimBlanksView(text));
    Moment m;
    // Fields read as 0 are "not given" below, so a written 00 is refused where it is read.
    if (in.Take("---")) {
        if (!in.Number(2, m.day) || m.day == 0)
            return std::nullopt;
    } else if (in.Take("--")) {
        if (!in.Number(2, m.month) || m.month == 0)
            return std::nullopt;
        if (in.Take('-') && !in.Take('-') && (!in.Number(2, m.day) || m.day == 0))
            return std::nullopt;
    } else {
        Scanner probe = in;
        int hour = 0;
        if (probe.Number(2, hour) && probe.Next(':')) {
            if (!ReadTime(in, m))
                return std::nullopt;
        } else {
            if (!in.Number(4, m.year) || in.NextIsDigit() || m.year == 0)
                return std::nullopt;
            if (in.Take('-')) {
                if (!in.Number(2, m.month) || m.month == 0)
                    return std::nullopt;
                if (in.Take('-')) {
                    if (!in.Number(2, m.day) || m.day == 0)
                        return std::nullopt;
                    if (in.Take('T') && !ReadTime(in, m))
                        return std::nullopt;
                }
            }
        }
    }
    if (!ReadZone(in, m) || !in.AtEnd())
        return std::nullopt;

    if (m.month > 12 || m.day > (m.month != 0 ? DaysInMonth(m.year, m.month) : 31) ||
        m.minute > 59 || m.second > 59)
        return std::nullopt;
    if (m.hour == 24) {
        if (m.minute != 0 || m.second != 0 ||
            m.fraction.find_first_not_of('0') != std::string::npos)
            return std::nullopt;
        m.hour = 0;
        m.fraction.clear();
        if (m.day != 0 && !AddDays(m, 1))
            return std::nullopt;
    } else if (m.hour > 23) {
        return std::nullopt;
    }
    return m;
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

// YYYY-MM-DDTHH:NN:SS.III in UTC with each field not given as dashes, milliseconds only when
// the value has a fraction.
std::string UtcText(Moment m) {
    if (m.hasTime && m.hasZone && m.zoneMinutes != 0) {
        const int minutes = m.hour * 60 + m.minute - m.zoneMinutes;
        const int days = minutes >= 0 ? minutes / 1440 : -((1439 - minutes) / 1440);
        const int inDay = minutes - days * 1440;
        m.hour = inDay / 60;
        m.minute = inDay % 60;
        if (m.year != 0 && m.month != 0 && m.day != 0 && days != 0 && !AddDays(m, days))
            return {};
    }
    char year[8];
    std::snprintf(year, sizeof year, "%04d", m.year);
    std::string text = m.year != 0 ? year : "----";
    text += '-';
    text += m.month != 0 ? TwoDigits(m.month) : "--";
    text += '-';
    text += m.day != 0 ? TwoDigits(m.day) : "--";
    text += 'T';
    if (!m.hasTime)
        return text + "--:--:--";
    text += TwoDigits(m.hour) + ':' + TwoDigits(m.minute) + ':' + TwoDigits(m.second);
    if (!m.fraction.empty())
        text += '.' + (m.fraction + "00").substr(0, 3);
    return text;
}

// ---- Locale names for dates -----------------------------------------------------------------

std::string Utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A Windows picture from an ICU date pattern: both quote literal text the same way, the letters
// differ. Narrow no-break spaces, which newer locale data puts before AM/PM, become spaces as
// on Windows.
std::string PictureFromPattern(const icu::UnicodeString& pattern) {
    std::string picture;
    const std::string text = Utf8(pattern);
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            picture += text.substr(i, stop - i);
            i = stop;
            continue;
        }
        if (text.compare(i, 3, "\xE2\x80\xAF") == 0) {
            picture += ' ';
            i += 3;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            picture += c;
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < text.size() && text[i + run] == c)
            ++run;
        i += run;
        const size_t upTo2 = std::min<size_t>(run, 2);
        switch (c) {
        case 'y':
        case 'u':
            picture += "yyyy";
            break;
        case 'M':
        case 'L':
            picture += std::string(std::min<size_t>(run, 4), 'M');
            break;
        case 'd':
            picture += std::string(upTo2, 'd');
            break;
        case 'E':
        case 'c':
        case 'e':
            picture += run >= 4 ? "dddd" : "ddd";
            break;
        case 'a':
        case 'b':
        case 'B':
            picture += "tt";
            break;
        case 'h':
        case 'K':
            picture += std::string(upTo2, 'h');
            break;
        case 'H':
        case 'k':
            picture += std::string(upTo2, 'H');
            break;
        case 'm':
            picture += std::string(upTo2, 'm');
            break;
        case 's':
            picture += std::string(upTo2, 's');
            break;
        case 'G':
            picture += "gg";
            break;
        default: // zones, fractions, weeks: not in Windows pictures
            break;
        }
    }
    // Spaces or separators a dropped field leaves at either end are not part of the picture.
    const size_t first = picture.find_first_not_of(" ,");
    if (first == std::string::npos)
        return {};
    return picture.substr(first, picture.find_last_not_of(" ,") - first + 1);
}

struct DateNames {
    std::array<std::string, 12> months;           // MMMM beside a day number
    std::array<std::string, 12> standaloneMonths; // MMMM on its own
    std::array<std::string, 12> shortMonths;      // MMM
    std::array<std::string, 7> days;              // dddd, Sunday first
    std::array<std::string, 7> shortDays;         // ddd
    std::string am = "AM";
    std::string pm = "PM";
    std::string era;
    std::string datePicture = "M/d/yyyy"; // the locale's short date
    std::string timePicture = "h:mm:ss tt";
};

template <size_t N>
void CopyNames(const icu::UnicodeString* names, int32_t count, int32_t first,
               std::array<std::string, N>& out) {
    for (size_t i = 0; i < N && names != nullptr && first + static_cast<int32_t>(i) < count; ++i)
        out[i] = Utf8(names[first + i]);
}

std::shared_ptr<const DateNames> LoadDateNames(const std::string& localeId) {
    auto names = std::make_shared<DateNames>();
    const icu::Locale locale(localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        using Symbols = icu::DateFormatSymbols;
        int32_t count = 0;
        const icu::UnicodeString* list = symbols.getMonths(count, Symbols::FORMAT, Symbols::WIDE);
        CopyNames(list, count, 0, names->months);
        list = symbols.getMonths(count, Symbols::STANDALONE, Symbols::WIDE);
        CopyNames(list, count, 0, names->standaloneMonths);
        // Windows abbreviations carry no period ("Mär", "Di"): the stand-alone forms.
        list = symbols.getMonths(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
        CopyNames(list, count, 0, names->shortMonths);
        list = symbols.getWeekdays(count, Symbols::FORMAT, Symbols::WIDE);
        CopyNames(list, count, 1, names->days); // ICU counts from 1, Sunday
        list = symbols.getWeekdays(count, Symbols::STANDALONE, Symbols::ABBREVIATED);
        CopyNames(list, count, 1, names->shortDays);
        list = symbols.getAmPmStrings(count);
        if (list != nullptr && count >= 2) {
            names->am = Utf8(list[0]);
            names->pm = Utf8(list[1]);
        }
        list = symbols.getEras(count);
        if (list != nullptr && count >= 2)
            names->era = Utf8(list[1]);
    }
    auto picture = [](icu::DateFormat* format, std::string& out) {
        std::unique_ptr<icu::DateFormat> owned(format);
        if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get())) {
            icu::UnicodeString pattern;
            std::string converted = PictureFromPattern(simple->toPattern(pattern));
            if (!converted.empty())
                out = converted;
        }
    };
    picture(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale),
            names->datePicture);
    picture(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale),
            names->timePicture);
    return names;
}

// Loading a locale's names reads ICU's data; each locale is loaded once and then only read.
std::shared_ptr<const DateNames> DateNamesFor(const std::string& localeId) {
    // Never destroyed: a transformation still running on a worker at exit may use it.
    static auto* mutex = new std::mutex;
    static auto* cache = new std::map<std::string, std::shared_ptr<const DateNames>>;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        if (auto found = cache->find(localeId); found != cache->end())
            return found->second;
    }
    std::shared_ptr<const DateNames> names = LoadDateNames(localeId);
    std::lock_guard<std::mutex> lock(*mutex);
    if (cache->size() < 64) // locale names may come from data: keep the cache bounded
        cache->emplace(localeId, names);
    return names;
}

// ---- Windows date and time pictures ---------------------------------------------------------

bool IsPictureLetter(char c, bool date) {
    return date ? (c == 'd' || c == 'M' || c == 'y' || c == 'g')
                : (c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't');
}

// Calls `literal` for text copied as it stands and `field` for each run of a picture letter.
// Text in single quotes is literal; two single quotes make one.
template <typename Literal, typename Field>
void WalkPicture(std::string_view picture, bool date, Literal literal, Field field) {
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                literal('\'');
                i += 2;
                continue;
            }
            for (++i; i < picture.size(); ++i) {
                if (picture[i] != '\'') {
                    literal(picture[i]);
                } else if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                    literal('\'');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (!IsPictureLetter(c, date)) {
            literal(c);
            ++i;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        field(c, run);
        i += run;
    }
}

std::string FirstCharacter(const std::string& text) {
    size_t length = text.empty() ? 0 : 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return text.substr(0, length);
}

// The picture filled from `m`; nullopt when it would be longer than kMaxFormattedBytes.
std::optional<std::string> FormatPicture(std::string_view picture, const Moment& m,
                                         const DateNames& names, bool date) {
    // Months take their form for a date ("5. März" in German, the genitive in others) when the
    // picture also shows the day's number.
    bool dayNumber = false;
    WalkPicture(
        picture, date, [](char) {},
        [&](char c, size_t run) { dayNumber = dayNumber || (c == 'd' && run <= 2); });

    std::string out;
    auto number = [&](int value, size_t run) {
        out += run >= 2 ? TwoDigits(value) : std::to_string(value);
    };
    const int hour12 = m.hour % 12 == 0 ? 12 : m.hour % 12;
    const std::string& marker = m.hour < 12 ? names.am : names.pm;
    bool tooLong = false;
    WalkPicture(
        picture, date,
        [&](char c) {
            if (out.size() < kMaxFormattedBytes)
                out += c;
            else
                tooLong = true;
        },
        [&](char c, size_t run) {
            if (out.size() >= kMaxFormattedBytes) {
                tooLong = true;
                return;
            }
            switch (c) {
            case 'd':
                if (run <= 2)
                    number(m.day, run);
                else
                    out +=
                        (run == 3 ? names.shortDays : names.days)[Weekday(m.year, m.month, m.day)];
                break;
            case 'M':
                if (run <= 2)
                    number(m.month, run);
                else if (run == 3)
                    out += names.shortMonths[m.month - 1];
                else
                    out += (dayNumber ? names.months : names.standaloneMonths)[m.month - 1];
                break;
            case 'y':
                if (run <= 2) {
                    number(m.year % 100, run);
                } else {
                    char year[8];
                    std::snprintf(year, sizeof year, "%04d", m.year);
                    out += year;
                }
                break;
            case 'g':
                out += names.era;
                break;
            case 'h':
                number(hour12, run);
                break;
            case 'H':
                number(m.hour, run);
                break;
            case 'm':
                number(m.minute, run);
                break;
            case 's':
                number(m.second, run);
                break;
            case 't':
                out += run == 1 ? FirstCharacter(marker) : marker;
                break;
            default:
                break;
            }
        });
    if (tooLong || out.size() > kMaxFormattedBytes)
        return std::nullopt;
    return out;
}

// ms:format-date and ms:format-time.
void FormatMoment(xmlXPathParserContextPtr ctxt, int nargs, bool date) {
    const char* name = date ? "ms:format-date" : "ms:format-time";
    if (nargs < 1 || nargs > 3) {
        Fail(ctxt, std::string(name) + " takes 1 to 3 arguments");
        return;
    }
    Guarded(ctxt, name, [&] {
        std::optional<std::string> locale = std::string();
        std::optional<std::string> picture = std::string();
        if (nargs == 3)
            locale = PopString(ctxt);
        if (nargs >= 2)
            picture = PopString(ctxt);
        const std::optional<std::string> value = PopString(ctxt);
        if (!value || !picture || !locale)
            return;
        std::string localeId = locale->empty() ? UserTimeLocale() : IcuLocaleId(*locale);
        if (localeId.empty()) {
            Fail(ctxt, std::string(name) + ": unknown locale '" + locale->substr(0, 100) + "'");
            return;
        }
        std::optional<Moment> m = ParseMoment(*value);
        // A date needs its year; missing months and days are the first. A time given as a date
        // alone is that day's midnight.
        if (!m || (date && m->year == 0) || (!date && !m->hasTime && m->year == 0)) {
            ReturnString(ctxt, "");
            return;
        }
        if (m->month == 0)
            m->month = 1;
        if (m->day == 0)
            m->day = 1;
        const std::shared_ptr<const DateNames> names = DateNamesFor(localeId);
        const std::string& fallback = date ? names->datePicture : names->timePicture;
        const std::optional<std::string> text =
            FormatPicture(picture->empty() ? fallback : *picture, *m, *names, date);
        if (!text) {
            Fail(ctxt, std::string(name) + ": the picture makes a text longer than 1 MB");
            return;
        }
        ReturnString(ctxt, *text);
    });
}

void FormatDateFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    FormatMoment(ctxt, nargs, true);
}

void FormatTimeFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    FormatMoment(ctxt, nargs, false);
}

// ---- The other functions --------------------------------------------------------------------

void StringCompareFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs < 2 || nargs > 4) {
        Fail(ctxt, "ms:string-compare takes 2 to 4 arguments");
        return;
    }
    Guarded(ctxt, "ms:string-compare", [&] {
        std::optional<std::string> options = std::string();
        std::optional<std::string> language = std::string();
        if (nargs == 4)
            options = PopString(ctxt);
        if (nargs >= 3)
            language = PopString(ctxt);
        const std::optional<std::string> b = PopString(ctxt);
        const std::optional<std::string> a = PopString(ctxt);
        if (!a || !b || !language || !options)
            return;
        // Lower case first unless "u"; "i" ignores case (and kana and width).
        WordOrder order;
        order.lowerFirst = true;
        for (const char option : *options) {
            if (option == 'u') {
                order.lowerFirst = false;
            } else if (option == 'i') {
                order.ignoreCase = true;
            } else {
                Fail(ctxt, "ms:string-compare: unknown option '" + options->substr(0, 100) + "'");
                return;
            }
        }
        order.locale = language->empty() ? UserCollationLocale() : IcuLocaleId(*language);
        if (order.locale.empty()) {
            Fail(ctxt, "ms:string-compare: unknown language '" + language->substr(0, 100) + "'");
            return;
        }
        Return(ctxt, xmlXPathNewFloat(CompareWords(*a, *b, order)));
    });
}

void UtcFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        Fail(ctxt, "ms:utc takes 1 argument");
        return;
    }
    Guarded(ctxt, "ms:utc", [&] {
        xmlXPathObjectPtr argument = valuePop(ctxt);
        if (argument == nullptr) {
            xmlXPathErr(ctxt, XPATH_STACK_ERROR);
            return;
        }
        // A number is no date, even one that reads like a year.
        const bool number = argument->type == XPATH_NUMBER;
        xmlChar* value = number ? nullptr : xmlXPathCastToString(argument);
        xmlXPathFreeObject(argument);
        std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        const std::optional<Moment> m = number ? std::nullopt : ParseMoment(text);
        ReturnString(ctxt, m ? UtcText(*m) : std::string());
    });
}

// The parts of a qualified name "prefix:local"; false when the text is not one.
bool SplitQName(const std::string& text, std::string& prefix, std::string& local) {
    if (text.empty() || xmlValidateQName(X(text.c_str()), 0) != 0)
        return false;
    const size_t colon = text.find(':');
    prefix = colon == std::string::npos ? std::string() : text.substr(0, colon);
    local = colon == std::string::npos ? text : text.substr(colon + 1);
    return true;
}

void LocalNameFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        Fail(ctxt, "ms:local-name takes 1 argument");
        return;
    }
    Guarded(ctxt, "ms:local-name", [&] {
        const std::optional<std::string> name = PopString(ctxt);
        if (!name)
            return;
        std::string prefix;
        std::string local;
        ReturnString(ctxt, SplitQName(*name, prefix, local) ? local : std::string());
    });
}

// The element whose namespaces are in scope at an XPath context node.
xmlNodePtr ScopeElement(xmlNodePtr node) {
    if (node == nullptr)
        return nullptr;
    if (node->type == XML_NAMESPACE_DECL) { // XPath's namespace nodes point to their element
        auto* element = reinterpret_cast<xmlNodePtr>(reinterpret_cast<xmlNsPtr>(node)->next);
        return element != nullptr && element->type == XML_ELEMENT_NODE ? element : nullptr;
    }
    return node->type == XML_ATTRIBUTE_NODE ? node->parent : node;
}

// The namespace the prefix of a qualified name has at the context node of the source document
// (not the stylesheet's prefixes); empty without a prefix or when it is not declared.
void NamespaceUriFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        Fail(ctxt, "ms:namespace-uri takes 1 argument");
        return;
    }
    Guarded(ctxt, "ms:namespace-uri", [&] {
        const std::optional<std::string> name = PopString(ctxt);
        if (!name)
            return;
        std::string prefix;
        std::string local;
        std::string uri;
        if (SplitQName(*name, prefix, local) && !prefix.empty()) {
            // "xml" is answered here: looking it up would add a declaration to the document,
            // which other transformations may be reading at the same time.
            if (prefix == "xml") {
                uri = reinterpret_cast<const char*>(XML_XML_NAMESPACE);
            } else if (xmlNodePtr scope = ScopeElement(ctxt->context->node)) {
                if (xmlNsPtr ns = xmlSearchNs(scope->doc, scope, X(prefix.c_str()));
                    ns != nullptr && ns->href != nullptr)
                    uri = reinterpret_cast<const char*>(ns->href);
            }
        }
        ReturnString(ctxt, uri);
    });
}

// XML Schema's double: decimal or exponent notation, INF, -INF and NaN; NaN for anything else.
// Read in the C locale whatever the process's locale says about decimal points.
double XsdNumber(std::string_view text) {
    text = TrimBlanksView(text);
    if (text == "INF")
        return std::numeric_limits<double>::infinity();
    if (text == "-INF")
        return -std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t i = 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return nan;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return nan;
    }
    if (i != text.size())
        return nan;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string copy(text);
    return c != nullptr ? strtod_l(copy.c_str(), nullptr, c) : std::strtod(copy.c_str(), nullptr);
}

void NumberFunction(xmlXPathParserContextPtr ctxt, int nargs) {
    if (nargs != 1) {
        Fail(ctxt, "ms:number takes 1 argument");
        return;
    }
    Guarded(ctxt, "ms:number", [&] {
        const std::optional<std::string> text = PopString(ctxt);
        if (text)
            Return(ctxt, xmlXPathNewFloat(XsdNumber(*text)));
    });
}

} // namespace

void RegisterMsFunctions() {
    static constexpr struct {
        const char* name;
        xmlXPathFunction function;
    } functions[] = {
        {"format-date", FormatDateFunction},
        {"format-time", FormatTimeFunction},
        {"string-compare", StringCompareFunction},
        {"utc", UtcFunction},
        {"local-name", LocalNameFunction},
        {"namespace-uri", NamespaceUriFunction},
        {"number", NumberFunction},
    };
    for (const auto& f : functions)
        xsltRegisterExtModuleFunction(X(f.name), X(kMsNamespace), f.function);
}

} // namespace zv
