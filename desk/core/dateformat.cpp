/*
 * Formats and parses the desk's date texts. Display patterns are rendered token by token, with era
 * names and era years read from ICU Japanese-calendar tables that are built once and guarded by a
 * mutex. Year-first text is parsed by one regular expression that turns era initials and two-digit
 * years into Gregorian years. Shown-date parsing normalizes spelt-out eras, 元年, kanji separators
 * and full-width characters down to year-first text before delegating. The storage form has a
 * fixed-position fast path and falls back to the general parser.
 */
#include "core/dateformat.h"

#include <QRegularExpression>
#include <memory>
#include <mutex>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace core::dates {
namespace {

// Both sides are UTF-16, so the buffer and length are copied without conversion or a terminator.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Era names come from ICU's Japanese calendar; the tables are built once.
struct EraTables {
    // Null when ICU setup failed; eraOf then returns nullopt and the name lists stay empty.
    std::unique_ptr<icu::Calendar> calendar;
    QStringList names;
    QStringList initials;
    // Serializes eraOf, which sets and then reads the calendar's shared time.
    std::mutex lock;

    // Names and initials are indexed by ICU's era number. Japanese symbols give the full names,
    // and English narrow eras give the Latin letters.
    EraTables() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale ja("ja_JP@calendar=japanese");
        // A GMT zone makes a UTC-noon instant fall on the same civil day.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), ja, status));
        if (U_FAILURE(status)) {
            calendar.reset();
            return;
        }
        icu::DateFormatSymbols jaSymbols(ja, "japanese", status);
        UErrorCode status2 = U_ZERO_ERROR;
        icu::DateFormatSymbols latin(icu::Locale("en"), "japanese", status2);
        if (U_FAILURE(status) || U_FAILURE(status2)) {
            calendar.reset();
            return;
        }
        int32_t n = 0;
        const icu::UnicodeString* wide = jaSymbols.getEraNames(n);
        for (int32_t i = 0; i < n; ++i) {
            names << fromIcu(wide[i]);
        }
        int32_t m = 0;
        const icu::UnicodeString* narrow = latin.getNarrowEras(m);
        for (int32_t i = 0; i < m; ++i) {
            initials << fromIcu(narrow[i]);
        }
    }
};

EraTables& eras() {
    // Built on first call; C++ guarantees the static is initialized once, even across threads.
    static EraTables tables;
    return tables;
}

// Pads to at least two digits and never truncates: 7 becomes "07", and 123 stays "123".
QString two(int v) {
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace

std::optional<Era> eraOf(const QDate& day) {
    if (!day.isValid()) {
        return std::nullopt;
    }
    EraTables& t = eras();
    if (!t.calendar) {
        return std::nullopt;
    }
    std::lock_guard guard(t.lock);
    UErrorCode status = U_ZERO_ERROR;
    t.calendar->clear();
    // Noon keeps the day clear of any zone or leap-second rounding.
    QDateTime noon(day, QTime(12, 0), Qt::UTC);
    t.calendar->setTime(static_cast<UDate>(noon.toMSecsSinceEpoch()), status);
    int era = t.calendar->get(UCAL_ERA, status);
    int year = t.calendar->get(UCAL_YEAR, status);
    // Bounding era by names keeps value() in range. A shorter initials list yields empty text,
    // which the fallback below handles.
    if (U_FAILURE(status) || era < 0 || era >= t.names.size()) {
        return std::nullopt;
    }
    Era e;
    e.name = t.names.value(era);
    e.initial = t.initials.value(era);
    // Eras before Meiji have no Latin initial of their own.
    if (e.initial.isEmpty() || e.initial == e.name) {
        e.initial = e.name.left(1);
    }
    e.year = year;
    return e;
}

bool westernYears(const QString& nengo) {
    return nengo == QStringLiteral("西暦");
}

QString printDatePattern(const QString& nengo) {
    // Example for 2026/12/11: era 令和, era year 8, giving "令和08年12月11日".
    return westernYears(nengo) ? QStringLiteral("yyyy年mm月dd日")
                               : QStringLiteral("gggee年mm月dd日");
}

QString periodPattern(const QString& nengo) {
    // The single "g" gives the initial, so the same day reads "R08年12月11日".
    return westernYears(nengo) ? QStringLiteral("yyyy年mm月dd日") : QStringLiteral("gee年mm月dd日");
}

// Letter runs are matched case-insensitively and consumed whole. afterHour survives non-token
// characters, so in "dd hh:mm" the ":" keeps the flag set and "mm" prints minutes.
QString format(const QDateTime& when, const QString& pattern) {
    if (!when.isValid()) {
        return {};
    }
    const QDate d = when.date();
    const QTime t = when.time();
    std::optional<Era> era;
    // Computed at most once per call, so patterns without g or e never lock the ICU tables. When
    // no era is available, g and e tokens emit nothing.
    auto needEra = [&]() -> const Era* {
        if (!era) {
            era = eraOf(d);
        }
        return era ? &*era : nullptr;
    };
    QString out;
    bool afterHour = false;
    int i = 0;
    const int n = pattern.size();
    // Counts the run of letter c starting at i.
    auto run = [&](QChar c) {
        int j = i;
        while (j < n && pattern[j].toLower() == c) {
            ++j;
        }
        return j - i;
    };
    while (i < n) {
        const QChar c = pattern[i].toLower();
        int len = 0;
        if (c == 'y') {
            len = run('y');
            out +=
                len >= 3 ? QString::number(d.year()).rightJustified(4, '0') : two(d.year() % 100);
            afterHour = false;
        } else if (c == 'm') {
            len = run('m');
            out += afterHour ? two(t.minute()) : two(d.month());
            afterHour = false;
        } else if (c == 'n') {
            len = run('n');
            // "n" is always minutes and leaves afterHour unchanged.
            out += two(t.minute());
        } else if (c == 'd') {
            len = run('d');
            out += two(d.day());
            afterHour = false;
        } else if (c == 'h') {
            len = run('h');
            out += two(t.hour());
            afterHour = true;
        } else if (c == 's') {
            len = run('s');
            out += two(t.second());
            afterHour = false;
        } else if (c == 'g') {
            len = run('g');
            if (const Era* e = needEra()) {
                out += len >= 3 ? e->name : len == 2 ? e->name.left(1) : e->initial;
            }
            afterHour = false;
        } else if (c == 'e') {
            len = run('e');
            if (const Era* e = needEra()) {
                // Era year 8 prints "08" for ee and "8" for e.
                out += len >= 2 ? two(e->year) : QString::number(e->year);
            }
            afterHour = false;
        } else {
            len = 1;
            out += pattern[i];
            // A separator between hour and minutes keeps "hh:mm" as minutes.
        }
        i += len;
    }
    return out;
}

QString format(const QDate& day, const QString& pattern) {
    // Midnight makes the time tokens print 00.
    return format(QDateTime(day, QTime(0, 0)), pattern);
}

QDate nullDate() {
    return QDate(1899, 12, 30);
}

std::optional<QDateTime> parseYearFirst(const QString& text) {
    // Groups 1 to 4 hold the era letter and the year, month and day; groups 5 to 7 hold the time.
    // Both parts are optional, with "/", "-" or "." as separators, so the next test demands at
    // least a year or an hour.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:([A-Za-z])?(\d{1,4})[/\-.](\d{1,2})[/\-.](\d{1,2}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(5).isEmpty())) {
        return std::nullopt;
    }
    QDate day = nullDate();
    if (!m.captured(2).isEmpty()) {
        int y = m.captured(2).toInt();
        const int mo = m.captured(3).toInt();
        const int dd = m.captured(4).toInt();
        const QString eraLetter = m.captured(1).toUpper();
        if (!eraLetter.isEmpty()) {
            // The first day of each modern era, by its initial letter.
            static const struct {
                char letter;
                int startYear;
            } starts[] = {{'M', 1868}, {'T', 1912}, {'S', 1926}, {'H', 1989}, {'R', 2019}};
            int base = 0;
            for (const auto& s : starts) {
                if (eraLetter == QLatin1Char(s.letter)) {
                    base = s.startYear;
                }
            }
            // An unknown letter or era year 0 is refused.
            if (base == 0 || y < 1) {
                return std::nullopt;
            }
            // For example, H19 gives 1989 + 19 - 1 = 2007.
            y = base + y - 1;
        } else if (m.captured(2).size() <= 2) {
            // "26" becomes 2026 and "30" becomes 1930. Three- or four-digit years are taken as
            // written, so "026" is year 26.
            y += y < 30 ? 2000 : 1900;
        }
        // QDate refuses impossible days such as 2026/02/30.
        day = QDate(y, mo, dd);
        if (!day.isValid()) {
            return std::nullopt;
        }
    }
    QTime time(0, 0);
    if (!m.captured(5).isEmpty()) {
        // A missing seconds group reads as 0, and an hour of 24 is invalid.
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        if (!time.isValid()) {
            return std::nullopt;
        }
    }
    return QDateTime(day, time);
}

std::optional<QDate> parseShownDate(const QString& text) {
    // NFKC turns full-width digits and signs into ASCII, so "２０２６／１２／１１" becomes "2026/12/11".
    QString t = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    {
        EraTables& eras = core::dates::eras();
        // Replaces a leading era name with its initial, so "令和 08年…" becomes "R 08年…". Both lists
        // are bounded because they come from separate ICU tables.
        for (qsizetype i = 0; i < eras.names.size() && i < eras.initials.size(); ++i) {
            if (!eras.names[i].isEmpty() && t.startsWith(eras.names[i])) {
                t = eras.initials[i] + t.mid(eras.names[i].size());
                break;
            }
        }
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Removing blanks lets "R 08/12/11" read as "R08/12/11".
    t.remove(blanks);
    // The first year of an era is written 元年.
    if (t.size() > 1 && t[0].isLetter() && t.mid(1).startsWith(QStringLiteral("元年"))) {
        // "R元年12月11日" becomes "R1年12月11日".
        t = t.left(1) + QStringLiteral("1") + t.mid(2);
    }
    if (t.contains(QChar(u'年'))) {
        static const QRegularExpression kanji(
            QStringLiteral("^([A-Za-z]?\\d{1,4})年(\\d{1,2})月(\\d{1,2})日?$"));
        const auto m = kanji.match(t);
        if (!m.hasMatch()) {
            return std::nullopt;
        }
        // "R08年12月11日" becomes "R08/12/11"; the trailing 日 is optional.
        t = m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(3);
    }
    // A time is no part of a date box's text.
    if (t.contains(QLatin1Char(':'))) {
        return std::nullopt;
    }
    const auto when = parseYearFirst(t);
    // Refusing nullDate() means a typed 1899/12/30 also gives no date.
    if (!when || when->date() == nullDate()) {
        return std::nullopt;
    }
    return when->date();
}

QString storageText(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QDateTime> fromStorageText(const QString& text) {
    // The stored form is read digit by digit: lists read thousands of dates.
    if (text.size() == 19 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[10] == QLatin1Char(' ') && text[13] == QLatin1Char(':') &&
        text[16] == QLatin1Char(':')) {
        // Returns -1 on a non-digit, which makes the QDate or QTime invalid and sends the text to
        // parseYearFirst, whose pattern also accepts this form.
        auto num = [&](int at, int len) {
            int v = 0;
            for (int i = at; i < at + len; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9') {
                    return -1;
                }
                v = v * 10 + (c - u'0');
            }
            return v;
        };
        const QDate day(num(0, 4), num(5, 2), num(8, 2));
        const QTime time(num(11, 2), num(14, 2), num(17, 2));
        if (day.isValid() && time.isValid()) {
            return QDateTime(day, time);
        }
    }
    return parseYearFirst(text);
}

} // namespace core::dates
