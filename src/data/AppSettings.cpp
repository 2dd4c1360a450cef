/*
 * Fills an AppSettings from the ini file, starting from the defaults of its member initialisers.
 * The methods of Reader share one contract: a missing key leaves the output alone, an accepted
 * value overwrites it, and a refused one leaves it and adds a line to problems. Because the output
 * still holds its default at that moment, the line can name the value that stays in force. The
 * order of reading matters where one key changes the default of another, as ERP_PROVIDER does for
 * ERP_ODBC_DRIVER.
 */
#include "data/AppSettings.h"

#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Secrets.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace zel {

namespace {
const QString kSection = QStringLiteral("ZEL");

// Borrows the ini and the problem list from load() and must not outlive them. As problems is a
// reference, the const methods can still add to it.
struct Reader {
    const IniFile &ini;
    QString file;
    QStringList &problems;

    bool has(const char *key) const { return ini.contains(kSection, QLatin1String(key)); }
    QString raw(const char *key) const { return ini.value(kSection, QLatin1String(key)); }
    // Quotes the raw value from the file, so it must not be used for a secret; secret() writes its
    // own line.
    void bad(const char *key, const QString &why, const QString &fallback) const
    {
        problems << QStringLiteral("%1: %2=%3 %4; the default %5 is used")
                        .arg(file, QLatin1String(key), raw(key), why, fallback);
    }

    // Takes the value unchecked, even an empty one, so it never adds a problem.
    void text(const char *key, QString &out) const
    {
        if (has(key))
            out = raw(key);
    }
    // Both limits are allowed values. KR_PORT=70000 converts but fails the range, so the port
    // stays 0; 12a already fails the character test, and a number too big for int fails in
    // toInt().
    void number(const char *key, int &out, int min, int max) const
    {
        if (!has(key))
            return;
        bool ok = false;
        const QString t = raw(key);
        // Western digits only: toInt() would take other scripts' digits too.
        const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+';
        });
        const int v = digits ? t.toInt(&ok) : 0;
        if (!ok || v < min || v > max)
            return bad(key, QStringLiteral("is no whole number from %1 to %2").arg(min).arg(max), QString::number(out));
        out = v;
    }
    void url(const char *key, QUrl &out) const
    {
        if (!has(key))
            return;
        // A scheme and a host are both required: localhost/downloads parses as a mere relative
        // path and is refused.
        const QUrl u(raw(key), QUrl::StrictMode);
        if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty())
            return bad(key, QStringLiteral("is no valid address"), out.toString());
        out = u;
    }
    void provider(const char *key, Provider &out) const
    {
        if (!has(key))
            return;
        try {
            out = providerFromName(raw(key));
        } catch (const Error &) {
            bad(key, QStringLiteral("is no known database provider (MySQL, SQL Server or MySQL ODBC)"), providerName(out));
        }
    }
    // One of a few words, without regard to case and blanks.
    template <class T>
    void choice(const char *key, std::initializer_list<std::pair<const char *, T>> words, T &out) const
    {
        if (!has(key))
            return;
        // The given word is lowered but the table's are not, so the words passed in must be lower
        // case to match.
        const QString given = raw(key).trimmed().toLower();
        QStringList names;
        // The word for the value out holds now, named in the problem line as the default; the
        // first one wins if two words share a value.
        QString current;
        for (const auto &[name, value] : words) {
            if (given == QLatin1String(name)) {
                out = value;
                return;
            }
            names << QLatin1String(name);
            if (value == out && current.isEmpty())
                current = QLatin1String(name);
        }
        bad(key, QStringLiteral("is none of %1").arg(names.join(QStringLiteral(", "))), current);
    }
    void secret(const char *key, QString &out) const
    {
        if (!has(key))
            return;
        // When readSecret() throws, nothing has been assigned, so out keeps what it held.
        try {
            out = readSecret(raw(key));
        } catch (const Error &e) {
            // The stored value is never shown.
            problems << QStringLiteral("%1: %2: %3; no password is used").arg(file, QLatin1String(key), e.text());
        }
    }
};
}

AppSettings AppSettings::load(const QString &folder)
{
    AppSettings s;
    const QString file = folder + u'/' + fileName();
    IniFile ini;
    try {
        ini = IniFile::load(file);
    } catch (const Error &e) {
        // Nothing of the file is used after a failed load, so this is the only problem reported.
        s.problems << e.text() + QStringLiteral("; the defaults are used");
        return s;
    }
    const Reader r{ini, file, s.problems};
    r.text("KR_SERVER", s.krServer);
    r.number("KR_PORT", s.krPort, 0, 65535);
    r.text("KR_DATABASE", s.krDatabase);
    r.text("KR_USERNAME", s.krUsername);
    r.secret("KR_PASSWORD", s.krPassword);
    r.text("ZEL_SERVER", s.zelServer);
    r.text("DOVEL_SERVER", s.dovelServer);
    r.text("TARNBECK_SERVER", s.tarnbeckServer);
    r.provider("ERP_PROVIDER", s.erpProvider);
    // SQL Server's driver is no default for a MySQL server reached through ODBC.
    if (s.erpProvider == Provider::MySqlOdbc)
        s.odbcDriver = mariaDbOdbcDriver();
    // Read after the provider has settled the default, so a driver named in the file wins over
    // either default.
    r.text("ERP_ODBC_DRIVER", s.odbcDriver);
    using Encrypt = OdbcEncryption::Mode;
    // Takes each word from modeName(), so the accepted words and the mode names cannot drift
    // apart.
    const auto word = [](Encrypt m) { return std::pair{OdbcEncryption::modeName(m), m}; };
    r.choice<Encrypt>("ERP_ENCRYPT", {word(Encrypt::Yes), word(Encrypt::No), word(Encrypt::Strict)}, s.erpEncryption.mode);
    // Only these two words count: true or 1 is reported and the default stays.
    r.choice<bool>("ERP_TRUST_SERVER_CERTIFICATE", {{"no", false}, {"yes", true}}, s.erpEncryption.trustServerCertificate);
    r.number("CONNECT_TIMEOUT_S", s.connectTimeoutSeconds, 1, 600);
    r.number("QUERY_TIMEOUT_S", s.queryTimeoutSeconds, 1, 86400);
    r.number("ERP_PARALLEL", s.erpParallel, 1, 32);
    TlsSettings::read(ini, kSection, file, folder, s.exchangeTls, s.problems);
    r.url("DOWNLOAD_URL", s.downloadUrl);
    if (r.has("LINE_API")) {
        const QString form = r.raw("LINE_API").trimmed().toLower();
        if (form == u"notify")
            s.chat.lineForm = ChatSettings::LineForm::Notify;
        else if (form == u"messaging")
            s.chat.lineForm = ChatSettings::LineForm::Messaging;
        else
            r.bad("LINE_API", QStringLiteral("is neither notify nor messaging"),
                  s.chat.lineForm == ChatSettings::LineForm::Notify ? QStringLiteral("notify") : QStringLiteral("messaging"));
    }
    // The fallback can be named outright as system, because nothing before this changes
    // dateCalendar from its initial value.
    if (r.has("DATE_CALENDAR")) {
        const QString calendar = r.raw("DATE_CALENDAR").trimmed().toLower();
        if (calendar == u"system")
            s.dateCalendar = DateCalendar::System;
        else if (calendar == u"buddhist")
            s.dateCalendar = DateCalendar::Buddhist;
        else if (calendar == u"gregorian")
            s.dateCalendar = DateCalendar::Gregorian;
        else
            r.bad("DATE_CALENDAR", QStringLiteral("is none of system, buddhist, gregorian"), QStringLiteral("system"));
    }
    r.url("LINE_ENDPOINT", s.chat.lineEndpoint);
    r.url("LINE_PUSH_ENDPOINT", s.chat.linePushEndpoint);
    r.text("LINE_TO", s.chat.lineTo);
    // text() keeps blanks around a value, so they are removed here.
    s.chat.lineTo = s.chat.lineTo.trimmed();
    r.number("LINE_TIMEOUT_MS", s.chat.lineTimeoutMs, 1, 600000);
    r.number("SLACK_CONNECT_TIMEOUT_MS", s.chat.slackConnectTimeoutMs, 1, 600000);
    r.number("SLACK_RESPONSE_TIMEOUT_MS", s.chat.slackResponseTimeoutMs, 1, 600000);
    // At least one hour, at most 8784, the hours of 366 days.
    r.number("PO_ANSWER_HOURS", s.poAnswerHours, 1, 24 * 366);
    // Zero is within range here and in the next key because it switches the feature off; the upper
    // limit is 1440 minutes, one day.
    r.number("PO_REFRESH_MIN", s.poRefreshMinutes, 0, 24 * 60);
    r.number("PO_NOTICE_REPEAT_MIN", s.poNoticeRepeatMinutes, 0, 24 * 60);
    return s;
}

}  // namespace zel
