#pragma once
#include <QString>
#include <QStringList>

namespace zel {

class IniFile;

// How a MySQL/MariaDB session protects its link (Settings.ini: EXCHANGE_TLS*).
struct TlsSettings {
    enum class Mode {
        Preferred,  // TLS whenever the server offers it, plain otherwise
        Required,   // TLS or no session
        Verify,     // TLS with the server's certificate checked (CA file and host name, or fingerprint)
        Off,        // never TLS
    };
    Mode mode = Mode::Preferred;
    QString caFile;       // absolute path of a PEM file, empty for none
    QString fingerprint;  // SHA-256 of the server's certificate, 64 lower-case hex digits, or empty
    bool operator==(const TlsSettings &) const = default;

    static QString modeName(Mode m);
    enum class CaFault {
        None,
        Missing,
        Unreadable,
        NotPem
    };
    static CaFault caFault(const QString &path);
    // The keys of Settings.ini's [ZEL] section read into s; a bad value keeps the default and
    // adds a line to problems. folder: what a relative EXCHANGE_TLS_CA is taken from.
    static void read(const IniFile &ini, const QString &section, const QString &file, const QString &folder,
                     TlsSettings &s, QStringList &problems);
    // "ab:CD:..." or "abcd..." as 64 lower-case hex digits; empty when it is no SHA-256.
    static QString normalFingerprint(const QString &text);
};

// What a session's link is, as the client library knows it after the handshake.
struct LinkState {
    QString cipher;   // as the library names it; Schannel leaves some unnamed
    QString version;  // "TLSv1.3"; both empty: not encrypted
    QString host;     // as the profile names it
    QString peer;     // the address the session's socket reached, when known
    bool encrypted() const { return !cipher.isEmpty() || !version.isEmpty(); }
    // "เข้ารหัส TLS 1.3" or "ไม่เข้ารหัส"
    QString text() const;
    // A plain link to a host that is neither loopback nor a private address (the peer's
    // address where it is known, else the host as named).
    bool exposed() const;
};

}  // namespace zel
