#include "frame/DateStyle.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zel {

namespace {

// A four-digit year from here on is of the Buddhist era (2400 BE is 1857).
constexpr int FirstBuddhistYear = 2400;

int offsetOf(DateEra era) { return era == DateEra::Buddhist ? BuddhistOffset : 0; }

// A date pattern with each run of one letter outside quotes replaced as `map` says; quoted
// text (Qt and Windows quote alike: '...', '' a quote) stays as it is.
QString mapLetters(const QString &pattern, const std::function<QString(QChar, int, int)> &map)
{
    QString out;
    const int n = int(pattern.size());
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            int j = i + 1;
            for (; j < n; ++j) {
                if (pattern.at(j) != u'\'')
                    continue;
                if (j + 1 < n && pattern.at(j + 1) == u'\'')
                    ++j;  // '' inside quotes: a quote
                else
                    break;
            }
            out += pattern.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        int j = i;
        while (j < n && pattern.at(j) == c)
            ++j;
        out += c.isLetter() ? map(c, j - i, i) : pattern.mid(i, j - i);
        i = j;
    }
    return out;
}

// A two-digit year cannot tell a report's reader which century it means.
QString withFullYear(const QString &pattern)
{
    return mapLetters(pattern, [](QChar c, int count, int) {
        return c == u'y' ? QStringLiteral("yyyy") : QString(count, c);
    });
}

enum class Field {
    Day,
    Month,
    Year
};

// Day, month and year in the order the pattern writes them.
std::array<Field, 3> fieldOrder(const QString &pattern)
{
    int at[3] = {-1, -1, -1};
    mapLetters(pattern, [&](QChar c, int count, int pos) {
        const int f = c == u'd' && count <= 2 ? 0 : c == u'M' ? 1
                                                : c == u'y'   ? 2
                                                              : -1;
        if (f >= 0 && at[f] < 0)
            at[f] = pos;
        return QString();
    });
    std::array<Field, 3> order = {Field::Day, Field::Month, Field::Year};
    if (at[0] >= 0 && at[1] >= 0 && at[2] >= 0)
        std::sort(order.begin(), order.end(), [&](Field a, Field b) { return at[int(a)] < at[int(b)]; });
    return order;
}

// The number of 1 to 4 Latin or Thai digits, -1 for anything else.
int number(const QString &digits)
{
    if (digits.isEmpty() || digits.size() > 4)
        return -1;
    int v = 0;
    for (QChar c : digits)
        v = v * 10 + c.digitValue();
    return v;
}

}  // namespace

QString qtDatePattern(const QString &windowsPattern)
{
    // Windows writes the year as y, yy, yyyy or yyyyy and the era as g or gg; Qt has no era.
    const QString mapped = mapLetters(windowsPattern, [](QChar c, int count, int) {
        if (c == u'y')
            return QStringLiteral("yyyy");
        if (c == u'g')
            return QString();
        return QString(count, c);
    });
    QString out = mapped.trimmed();
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out.isEmpty() ? QStringLiteral("dd/MM/yyyy") : out;
}

QString DateStyle::text(const QDate &date) const
{
    if (!date.isValid())
        return {};
    // Qt has no Buddhist calendar: the era's year goes in as text, so that 29 February
    // stays a day of its Gregorian leap year. A private-use character holds the year's
    // place: Qt copies it, and no quote of the pattern can run into it.
    const QChar yearMark(0xE000);
    // A grid writes many dates in one pattern: it is turned once.
    thread_local QString turnedFormat, turned;
    if (turned.isEmpty() || turnedFormat != format) {
        turnedFormat = format;
        turned = mapLetters(format, [&](QChar c, int count, int) {
            return c == u'y' ? QString(yearMark) : QString(count, c);
        });
    }
    QString year = QString::number(date.year() + offsetOf(era));
    const QString zero = locale.zeroDigit();
    if (zero.size() == 1 && zero != u"0")
        for (QChar &c : year)
            c = QChar(zero.at(0).unicode() + (c.unicode() - u'0'));
    return locale.toString(date, turned).replace(yearMark, year);
}

QDate DateStyle::read(const QString &typed, const QDate &today) const
{
    const QString t = typed.trimmed();
    QStringList groups;
    QString digits;
    bool numeric = !t.isEmpty();
    for (QChar c : t) {
        if (c.isDigit()) {
            digits += c;
            continue;
        }
        if (!digits.isEmpty())
            groups << std::exchange(digits, QString());
        if (!(c.isSpace() || c == u'/' || c == u'-' || c == u'.' || c == u','))
            numeric = false;
    }
    if (!digits.isEmpty())
        groups << digits;

    if (!numeric) {
        // The pattern's own text with month names: its year back to the Gregorian one.
        QString gregorian = t;
        for (const QString &g : std::as_const(groups))
            if (g.size() == 4 && number(g) >= FirstBuddhistYear) {
                gregorian.replace(g, QString::number(number(g) - BuddhistOffset));
                break;
            }
        return locale.toDate(gregorian, withFullYear(format));
    }

    const std::array<Field, 3> order = fieldOrder(format);
    QString parts[3];  // by Field
    if (groups.size() == 1 && (groups[0].size() == 6 || groups[0].size() == 8)) {
        int at = 0;
        for (Field f : order) {
            const int width = f == Field::Year ? int(groups[0].size()) - 4 : 2;
            parts[int(f)] = groups[0].mid(at, width);
            at += width;
        }
    } else if (groups.size() == 3) {
        for (int i = 0; i < 3; ++i)
            parts[int(order[i])] = groups[i];
    } else if (groups.size() == 2) {
        int i = 0;
        for (Field f : order)
            if (f != Field::Year)
                parts[int(f)] = groups[i++];
    } else {
        return {};
    }
    const QString &dayText = parts[int(Field::Day)], &monthText = parts[int(Field::Month)],
                  &yearText = parts[int(Field::Year)];
    if (dayText.size() > 2 || monthText.size() > 2)
        return {};
    int year = today.year();
    if (yearText.size() == 4) {
        year = number(yearText);
        if (year >= FirstBuddhistYear)
            year -= BuddhistOffset;
    } else if (yearText.size() == 2) {
        // The year of the era nearest to today's that ends in these two digits.
        const int now = today.year() + offsetOf(era);
        int best = now - now % 100 + number(yearText);
        for (int candidate : {best - 100, best + 100})
            if (std::abs(candidate - now) < std::abs(best - now))
                best = candidate;
        year = best - offsetOf(era);
    } else if (!yearText.isEmpty()) {
        return {};
    }
    // The years SQL Server's datetime and the date boxes hold.
    if (year < 1753 || year > 9999)
        return {};
    return QDate(year, number(monthText), number(dayText));
}

DateStyle DateStyle::ofSystem()
{
#ifdef Q_OS_WIN
    return ofWindowsLocale(QString());
#else
    const QLocale system = QLocale::system();
    DateStyle s;
    // The C locale is no one's choice: the designed dd/MM/yyyy stays.
    if (system.language() == QLocale::C)
        return s;
    s.locale = system;
    s.format = withFullYear(system.dateFormat(QLocale::ShortFormat));
    s.era = system.language() == QLocale::Thai ? DateEra::Buddhist : DateEra::Gregorian;
    return s;
#endif
}

#ifdef Q_OS_WIN
DateStyle DateStyle::ofWindowsLocale(const QString &localeName)
{
    const std::wstring name = localeName.toStdWString();
    const wchar_t *n = localeName.isEmpty() ? LOCALE_NAME_USER_DEFAULT : name.c_str();
    DateStyle s;
    // The names of the locale, not Qt's system locale object: that one writes the locale's
    // native digits (Thai ones for th-TH), which Windows' own short dates do not.
    s.locale = localeName.isEmpty() ? QLocale(QLocale::system().name()) : QLocale(localeName);
    wchar_t pattern[128] = {};
    const int length = GetLocaleInfoEx(n, LOCALE_SSHORTDATE, pattern, int(std::size(pattern)));
    if (length > 1)
        s.format = qtDatePattern(QString::fromWCharArray(pattern, length - 1));
    DWORD calendar = 0;
    if (GetLocaleInfoEx(n, LOCALE_ICALENDARTYPE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&calendar),
                        sizeof calendar / sizeof(wchar_t))
            > 0
        && calendar == CAL_THAI)
        s.era = DateEra::Buddhist;
    return s;
}
#endif

DateStyle DateStyle::chosen(DateCalendar calendar)
{
    DateStyle s = ofSystem();
    if (calendar == DateCalendar::Buddhist)
        s.era = DateEra::Buddhist;
    else if (calendar == DateCalendar::Gregorian)
        s.era = DateEra::Gregorian;
    return s;
}

namespace {
DateStyle &current()
{
    static DateStyle style = DateStyle::ofSystem();
    return style;
}
}

const DateStyle &dateStyle() { return current(); }
void setDateStyle(const DateStyle &style) { current() = style; }

}  // namespace zel
