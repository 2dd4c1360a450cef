/*
 * Reads the exchange TLS keys from the ini file into TlsSettings, and describes how well a
 * session's link is protected. read() matches the mode by name, checks the CA file and fingerprint
 * with the helpers here, and gathers faults as lines of text instead of throwing. LinkState works
 * apart from this, on what is known of an existing session.
 */
#include "data/TlsSettings.h"

#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>

namespace zel {

// read() compares the ini value with these names, so changing one also changes what the settings
// file accepts.
QString TlsSettings::modeName(Mode m)
{
    switch (m) {
    case Mode::Preferred: return QStringLiteral("preferred");
    case Mode::Required: return QStringLiteral("required");
    case Mode::Verify: return QStringLiteral("verify");
    case Mode::Off: return QStringLiteral("off");
    }
    return {};
}

QString TlsSettings::normalFingerprint(const QString &text)
{
    QString hex = text.trimmed().toLower();
    hex.remove(u':');
    // SHA-256 has 32 bytes, so 64 digits must remain once the colons are gone; a SHA-1 with its 40
    // is turned down.
    if (hex.size() != 64)
        return {};
    for (QChar c : hex)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return {};
    return hex;
}

TlsSettings::CaFault TlsSettings::caFault(const QString &path)
{
    QFile f(path);
    // Tested before opening, so that a folder or a wrong path is reported as Missing and not as
    // Unreadable.
    if (!QFileInfo(path).isFile())
        return CaFault::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return CaFault::Unreadable;
    // A CA bundle is small; more than this is no certificate file.
    const QByteArray head = f.read(4 << 20);
    // Both markers must lie within the first 4 MB. CaFault::None means that they were found, not
    // that the certificate between them was parsed.
    if (!head.contains("-----BEGIN CERTIFICATE-----") || !head.contains("-----END CERTIFICATE-----"))
        return CaFault::NotPem;
    return CaFault::None;
}

void TlsSettings::read(const IniFile &ini, const QString &section, const QString &file, const QString &folder,
                       TlsSettings &s, QStringList &problems)
{
    const auto has = [&](const char *key) { return ini.contains(section, QLatin1String(key)); };
    const auto raw = [&](const char *key) { return ini.value(section, QLatin1String(key)).trimmed(); };
    // A check that is asked for and cannot be made refuses the sessions; it never quietly
    // becomes a weaker one.
    const auto refused = [&](const char *key, const QString &why) {
        // Adds the message and nothing more; the faulty value stays in s.
        problems << QStringLiteral("%1: %2=%3 %4; exchange sessions are refused until it is corrected")
                        .arg(file, QLatin1String(key), raw(key), why);
    };
    if (has("EXCHANGE_TLS")) {
        const QString name = raw("EXCHANGE_TLS").toLower();
        bool known = false;
        for (Mode m : {Mode::Preferred, Mode::Required, Mode::Verify, Mode::Off})
            if (name == modeName(m)) {
                s.mode = m;
                known = true;
            }
        // s.mode is untouched in this case, so the default named in the message is whatever the
        // caller passed in.
        if (!known)
            problems << QStringLiteral("%1: EXCHANGE_TLS=%2 is none of preferred, required, verify, off; the default %3 is used")
                            .arg(file, raw("EXCHANGE_TLS"), modeName(s.mode));
    }
    if (has("EXCHANGE_TLS_CA") && !raw("EXCHANGE_TLS_CA").isEmpty()) {
        const QString path = raw("EXCHANGE_TLS_CA");
        // A relative path is joined to folder, an absolute one stays as it is. The result is
        // stored before the check, so a faulty path does not turn into "no CA file".
        s.caFile = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
        switch (caFault(s.caFile)) {
        case CaFault::None: break;
        case CaFault::Missing: refused("EXCHANGE_TLS_CA", QStringLiteral("names no file (%1)").arg(s.caFile)); break;
        case CaFault::Unreadable: refused("EXCHANGE_TLS_CA", QStringLiteral("cannot be read (%1)").arg(s.caFile)); break;
        case CaFault::NotPem: refused("EXCHANGE_TLS_CA", QStringLiteral("holds no PEM certificate (%1)").arg(s.caFile)); break;
        }
    }
    if (has("EXCHANGE_TLS_FINGERPRINT") && !raw("EXCHANGE_TLS_FINGERPRINT").isEmpty()) {
        const QString hex = normalFingerprint(raw("EXCHANGE_TLS_FINGERPRINT"));
        // Kept as typed when it is no SHA-256, so that each session says so.
        s.fingerprint = hex.isEmpty() ? raw("EXCHANGE_TLS_FINGERPRINT") : hex;
        if (hex.isEmpty())
            refused("EXCHANGE_TLS_FINGERPRINT", QStringLiteral("is no SHA-256 (64 hex digits, colons allowed)"));
    }
}

QString LinkState::text() const
{
    if (!encrypted())
        return QStringLiteral("ไม่เข้ารหัส");
    // "TLSv1.3" loses its first four characters and becomes "TLS 1.3". When only the cipher is
    // known, the text says plain "TLS".
    QString v = version;
    if (v.startsWith(QLatin1String("TLSv")))
        v = QStringLiteral("TLS ") + v.mid(4);
    return QStringLiteral("เข้ารหัส %1").arg(v.isEmpty() ? QStringLiteral("TLS") : v);
}

bool LinkState::exposed() const
{
    if (encrypted())
        return false;
    // The address really reached tells more than the name in the profile, which may lead anywhere.
    const QString &to = peer.isEmpty() ? host : peer;
    if (to.isEmpty() || to.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    QHostAddress a(to);
    if (a.protocol() == QAbstractSocket::IPv6Protocol) {
        // An IPv4 peer as a dual-stack socket shows it.
        bool mapped = false;
        // Without this step an IPv4 peer written in IPv6 form would miss the IPv4 ranges below and
        // count as exposed.
        const QHostAddress v4(a.toIPv4Address(&mapped));
        if (mapped)
            a = v4;
    }
    // QHostAddress does not resolve names, so a host name gives a null address and counts as
    // exposed.
    if (a.isNull())
        return true;  // a name: where it leads is not known here
    if (a.isLoopback() || a.isLinkLocal() || a.isUniqueLocalUnicast())
        return false;
    // These are the private IPv4 ranges. The 12-bit prefix covers 172.16 to 172.31, so a peer in
    // 172.32 is exposed.
    return !(a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8)
             || a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12)
             || a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16));
}

}  // namespace zel
