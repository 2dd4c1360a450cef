#pragma once
#include "data/Provider.h"
#include "data/TlsSettings.h"

#include <QString>

namespace zel {

// How an ODBC link to SQL Server is encrypted (Settings.ini: ERP_ENCRYPT, ERP_TRUST_SERVER_CERTIFICATE).
// The defaults are ODBC Driver 18's own: encrypted, the server's certificate checked.
struct OdbcEncryption {
    enum class Mode {
        Yes,     // the whole session encrypted
        No,      // the data plain unless the server insists
        Strict,  // TDS 8.0: encrypted from the first packet, the certificate always checked
    };
    // As ERP_ENCRYPT spells it.
    static constexpr const char *modeName(Mode m)
    {
        switch (m) {
        case Mode::Yes: return "yes";
        case Mode::No: return "no";
        case Mode::Strict: break;
        }
        return "strict";
    }
    Mode mode = Mode::Yes;
    bool trustServerCertificate = false;
    bool operator==(const OdbcEncryption &) const = default;
};

// What a connection is opened with: a copy opens the same session on another thread.
struct ConnectionSettings {
    Provider provider = Provider::MySQL;
    QString server, database, username, password, odbcDriver = QStringLiteral("FreeTDS");
    int port = 0;
    int connectTimeout = 15;
    int queryTimeout = 0;
    OdbcEncryption odbcEncryption;
    TlsSettings tls;  // MySQL/MariaDB sessions only
    bool operator==(const ConnectionSettings &) const = default;
};

}  // namespace zel
