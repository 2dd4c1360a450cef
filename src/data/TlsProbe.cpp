/*
 * Connects to a MySQL server in plain TCP, reads its greeting, switches to TLS where that is
 * offered, and hashes the certificate before dropping the connection. One deadline spans
 * connecting, greeting and handshake. Failures return early with error set and answered still
 * false.
 */
#include "data/TlsProbe.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslCertificate>
#include <QSslSocket>
#include <QtEndian>

namespace zel {

namespace {
constexpr quint32 kClientLongPassword = 0x1, kClientProtocol41 = 0x200, kClientSsl = 0x800,
                  kClientSecureConnection = 0x8000;

// One whole packet of the protocol (3 bytes of length, a sequence byte, the payload).
bool readPacket(QSslSocket &s, const QDeadlineTimer &deadline, QByteArray &payload)
{
    QByteArray buf;
    // The length is stored low byte first and excludes the 4 header bytes: 4a 00 00 means 74 bytes
    // of payload, so 78 must arrive.
    while (buf.size() < 4 || buf.size() < 4 + qsizetype(quint32(quint8(buf[0])) | quint8(buf[1]) << 8 | quint8(buf[2]) << 16)) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return false;
        buf += s.readAll();
        // Ends the loop on time even when bytes keep trickling in.
        if (deadline.hasExpired())
            return false;
    }
    payload = buf.mid(4);
    return true;
}
}

ServerCertificate probeServerCertificate(const QString &host, int port, int timeoutMs)
{
    ServerCertificate r;
    const QDeadlineTimer deadline(timeoutMs);
    QSslSocket s;
    s.setPeerVerifyMode(QSslSocket::VerifyNone);  // the caller compares the fingerprint
    s.connectToHost(host, quint16(port));
    QByteArray greeting;
    if (!s.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1))) || !readPacket(s, deadline, greeting)) {
        // UnknownSocketError is also what a socket reports when it has had no error, so its text
        // would say nothing useful.
        r.error = s.error() == QAbstractSocket::UnknownSocketError ? QStringLiteral("no answer") : s.errorString();
        return r;
    }
    // Protocol version, the server's version text, the thread id, 8 bytes of scramble, a filler,
    // then the low half of the capabilities.
    const qsizetype end = greeting.indexOf('\0', 1);
    // With a six-character version text, end is 7 and the capabilities start at byte 21.
    const qsizetype at = end + 1 + 4 + 8 + 1;
    // A first byte of 0xff marks an error packet, sent in place of a greeting.
    if (greeting.isEmpty() || quint8(greeting[0]) == 0xff || end < 0 || greeting.size() < at + 2) {
        r.error = QStringLiteral("no MySQL greeting");
        return r;
    }
    const quint16 caps = qFromLittleEndian<quint16>(greeting.constData() + at);
    r.tlsOffered = caps & kClientSsl;
    if (!r.tlsOffered) {
        // A server without TLS has still answered; the fingerprints just stay empty.
        r.answered = true;
        return r;
    }
    // The TLS request is a login packet cut off before the user name: flags, largest packet size,
    // character set and 23 zero bytes make 32. Its sequence number is 1 because the greeting was
    // 0.
    QByteArray request(4 + 32, '\0');
    request[0] = 32;
    request[3] = 1;
    qToLittleEndian<quint32>(kClientLongPassword | kClientProtocol41 | kClientSsl | kClientSecureConnection,
                             request.data() + 4);
    qToLittleEndian<quint32>(1u << 24, request.data() + 8);
    request[12] = char(45);  // utf8mb4
    // Has to go out while the socket is still plain, since the server begins its handshake after
    // reading it.
    s.write(request);
    s.startClientEncryption();
    if (!s.waitForEncrypted(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
        r.error = s.errorString();
        return r;
    }
    const QSslCertificate cert = s.peerCertificate();
    s.abort();
    r.answered = !cert.isNull();
    if (!r.answered) {
        r.error = QStringLiteral("the server sent no certificate");
        return r;
    }
    r.sha256 = cert.digest(QCryptographicHash::Sha256).toHex();
    r.sha1 = cert.digest(QCryptographicHash::Sha1).toHex();
    return r;
}

}  // namespace zel
