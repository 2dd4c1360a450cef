#pragma once
#include <QByteArray>
#include <QString>

namespace zel {

// What a MySQL/MariaDB server shows before any login: whether it offers TLS and, when it does,
// its certificate's fingerprints. Only the protocol's TLS request is sent (no user name, no
// password, no statement); the handshake is Qt's TLS, bounded by timeoutMs.
struct ServerCertificate {
    bool answered = false;  // the greeting and, where offered, the TLS handshake came in time
    bool tlsOffered = false;
    QByteArray sha256, sha1;  // lower-case hex
    QString error;            // why not answered
};
ServerCertificate probeServerCertificate(const QString &host, int port, int timeoutMs);

}  // namespace zel
