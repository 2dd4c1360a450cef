#include "data/AppSettings.h"

#include "base/Errors.h"
#include "data/IniFile.h"
#include "data/Secrets.h"

namespace zel {

namespace {
const QString kSection = QStringLiteral("ZEL");

struct Reader {
    const IniFile &ini;
    void text(const char *key, QString &out) const
    {
        if (ini.contains(kSection, QLatin1String(key)))
            out = ini.value(kSection, QLatin1String(key));
    }
    void number(const char *key, int &out, int min, int max) const
    {
        if (!ini.contains(kSection, QLatin1String(key)))
            return;
        bool ok = false;
        const int v = ini.value(kSection, QLatin1String(key)).toInt(&ok);
        if (!ok || v < min || v > max)
            throw ConversionError(QStringLiteral("Settings.ini: %1 must be a whole number from %2 to %3")
                                      .arg(QLatin1String(key)).arg(min).arg(max));
        out = v;
    }
    void url(const char *key, QUrl &out) const
    {
        if (!ini.contains(kSection, QLatin1String(key)))
            return;
        const QUrl u(ini.value(kSection, QLatin1String(key)), QUrl::StrictMode);
        if (!u.isValid() || u.scheme().isEmpty())
            throw Error(QStringLiteral("Settings.ini: %1 is no valid address").arg(QLatin1String(key)));
        out = u;
    }
};
}

AppSettings AppSettings::load(const QString &folder)
{
    AppSettings s;
    const IniFile ini = IniFile::load(folder + u'/' + fileName());
    const Reader r{ini};
    r.text("KR_SERVER", s.krServer);
    r.number("KR_PORT", s.krPort, 0, 65535);
    r.text("KR_DATABASE", s.krDatabase);
    r.text("KR_USERNAME", s.krUsername);
    QString krPassword;
    r.text("KR_PASSWORD", krPassword);
    s.krPassword = readSecret(krPassword);
    r.text("ZEL_SERVER", s.zelServer);
    r.text("DOVEL_SERVER", s.dovelServer);
    r.text("TARNBECK_SERVER", s.tarnbeckServer);
    if (ini.contains(kSection, QStringLiteral("ERP_PROVIDER")))
        s.erpProvider = providerFromName(ini.value(kSection, QStringLiteral("ERP_PROVIDER")));
    r.text("ERP_ODBC_DRIVER", s.odbcDriver);
    r.number("CONNECT_TIMEOUT_S", s.connectTimeoutSeconds, 1, 600);
    r.url("DOWNLOAD_URL", s.downloadUrl);
    if (ini.contains(kSection, QStringLiteral("LINE_API"))) {
        const QString form = ini.value(kSection, QStringLiteral("LINE_API")).trimmed().toLower();
        if (form == u"notify")
            s.chat.lineForm = ChatSettings::LineForm::Notify;
        else if (form == u"messaging")
            s.chat.lineForm = ChatSettings::LineForm::Messaging;
        else
            throw Error(QStringLiteral("Settings.ini: LINE_API must be notify or messaging"));
    }
    r.url("LINE_ENDPOINT", s.chat.lineEndpoint);
    r.url("LINE_PUSH_ENDPOINT", s.chat.linePushEndpoint);
    r.text("LINE_TO", s.chat.lineTo);
    s.chat.lineTo = s.chat.lineTo.trimmed();
    r.number("LINE_TIMEOUT_MS", s.chat.lineTimeoutMs, 1, 600000);
    r.number("SLACK_CONNECT_TIMEOUT_MS", s.chat.slackConnectTimeoutMs, 1, 600000);
    r.number("SLACK_RESPONSE_TIMEOUT_MS", s.chat.slackResponseTimeoutMs, 1, 600000);
    return s;
}

} // namespace zel
