/*
 * Runs one MySQL connection through the client library: opens it under the chosen TLS rules,
 * writes values into a statement's text, sends it, and turns the rows that come back into
 * QVariants. Options must be on the handle before it connects, so open() calls setUpTls() between
 * mysql_init and mysql_real_connect. A statement goes through compose() and query(), then through
 * a MySqlRows when hasRows() says so, then skipMoreResults(). Rows are streamed off the
 * connection, so a MySqlRows has to be gone before the next statement is sent. Certificate pins
 * are shared by the process's sessions under one lock.
 */
#include "data/MySqlSession.h"

#include "base/Errors.h"
#include "data/TlsProbe.h"

#include <QDate>
#include <QFile>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <mutex>
#include <QHash>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif
#include <QHostAddress>
#include <mysql.h>
#include <errmsg.h>

namespace zel {

namespace {

void initLibrary()
{
    // Once per process, before any handle is made: the library's own set-up is not safe
    // to race, and sessions open on workers' threads.
    static std::once_flag once;
    // A second thread arriving during the set-up waits here until it is done, so no caller goes on
    // to mysql_init too early.
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Null as Qt's drivers take it: an invalid value, or a null text, bytes, date or time.
bool isNullValue(const QVariant &v)
{
    // In Qt 6 this no longer looks inside the value: a variant holding a null QString is not null
    // itself, hence the switch below. An empty but non-null text passes both tests and is sent as
    // ''.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate: return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QDateTime: return static_cast<const QDateTime *>(v.constData())->isNull();
    default: return false;
    }
}

// Whole seconds get no fraction; otherwise it is three digits, padded on the left: 09:05:07 and 40
// ms gives "09:05:07.040", where an unpadded "40" would read as 400 ms.
QByteArray timeText(QTime t)
{
    QByteArray s = t.toString(QStringLiteral("hh:mm:ss")).toLatin1();
    if (t.msec())
        s += '.' + QByteArray::number(t.msec()).rightJustified(3, '0');
    return s;
}

// Zero-padded to the width MySQL's date literals use: year 987, March 5 gives "0987-03-05".
QByteArray dateText(QDate d)
{
    return QByteArray::number(d.year()).rightJustified(4, '0') + '-' + QByteArray::number(d.month()).rightJustified(2, '0')
           + '-' + QByteArray::number(d.day()).rightJustified(2, '0');
}

// A double keeps its type as an exponent literal (0.5 would be a DECIMAL), in the fewest
// digits that read back as the same double.
QByteArray doubleText(double d)
{
    // SQL has no literal for NaN or infinity. The throw leaves compose() before anything is sent,
    // so the session stays usable.
    if (!std::isfinite(d))
        throw DbError(QStringLiteral("ค่าตัวเลข %1 ส่งให้ฐานข้อมูลไม่ได้ (not a finite number)").arg(d));
    char buf[40];
    // Without a precision argument to_chars picks the shortest text that round-trips: 0.5 becomes
    // "5e-01". The longest double takes 24 characters, well inside the buffer. No terminating zero
    // is written, so the length comes from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    return QByteArray(buf, int(r.ptr - buf));
}

// What Qt's driver makes of a column's MySQL type.
QMetaType qtType(int mysqlType, unsigned flags)
{
    // The type chosen here also selects the parsing branch in MySqlRows::value(), so a type added
    // to this switch needs a branch there too, or it is read as UTF-8 text.
    const bool isUnsigned = flags & UNSIGNED_FLAG;
    switch (mysqlType) {
    case MYSQL_TYPE_TINY: return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);  // valued as int
    case MYSQL_TYPE_SHORT: return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR: return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG: return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    // Decimals share the Double type with real floating-point columns; value() hands out their
    // digits as text instead when exact numbers were asked for.
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE: return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return QMetaType(QMetaType::QDateTime);
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    // Text and binary columns arrive under the same type codes; the flag decides whether value()
    // decodes UTF-8 or keeps the raw bytes.
    case MYSQL_TYPE_GEOMETRY: return QMetaType((flags & BINARY_FLAG) ? QMetaType::QByteArray : QMetaType::QString);
    default: return QMetaType(QMetaType::QString);  // TIME (beyond a day's hours), ENUM, SET, BIT, JSON
    }
}

// "yyyy-mm-dd[ hh:mm:ss[.ffffff]]" as the text protocol gives it; unread fields stay 0.
struct Stamp {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
};
// Takes up to six numbers, each followed by one separator of any kind, then an optional fraction.
// "2024-03-05 07:08:09.25" fills the six fields, stops at the point, reads 25 and pads it to
// 250000 microseconds. "2024-03-05" leaves the time at 0.
Stamp readStamp(const char *p, unsigned long n)
{
    Stamp t;
    int *fields[] = {&t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s};
    unsigned long i = 0;
    for (int f = 0; f < 6 && i < n; ++f) {
        int v = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            v = v * 10 + (p[i++] - '0');
        *fields[f] = v;
        if (i < n && p[i] == '.')
            break;
        // At the end of the text this steps one past n; the loop and the fraction test both check
        // i < n, so nothing is read there.
        ++i;  // the separator
    }
    if (i < n && p[i] == '.') {
        int digits = 0;
        // Digits after the sixth are dropped, not rounded.
        for (++i; i < n && digits < 6 && p[i] >= '0' && p[i] <= '9'; ++i, ++digits)
            t.us = t.us * 10 + (p[i] - '0');
        for (; digits < 6; ++digits)
            t.us *= 10;
    }
    return t;
}

// The SHA-1 the library pins a session to (it checks no other digest), learnt once per server
// and certificate from a probe whose certificate had the SHA-256 asked for, or any certificate
// where only TLS is required.
std::mutex pinLock;
QHash<QString, QByteArray> pins;

// The configured fingerprint is part of the key, so after it changes the old entry is not found
// and the server is probed again.
QString pinKey(const MySqlSession::Options &o) { return o.host + u':' + QString::number(o.port) + u'/' + o.tls.fingerprint; }

QString serverName(const MySqlSession::Options &o)
{
    return QStringLiteral("%1:%2").arg(o.host.isEmpty() ? QStringLiteral("localhost") : o.host).arg(o.port);
}

// True when one of the words occurs, in any letter case. It is used on the library's error text,
// the only place that tells one TLS failure from another under a shared error code.
bool says(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

MySqlSession::MySqlSession() = default;

MySqlSession::~MySqlSession() { close(); }

// On failure the handle may stay allocated, so that errorCode() and errorText() can still be read;
// the caller collects them and then calls close().
bool MySqlSession::open(const Options &o)
{
    close();
    // Only at the first connection: the set-up starts OpenSSL, which start-up need not pay.
    initLibrary();
    mysql_ = mysql_init(nullptr);
    if (!mysql_)
        return false;
    // Set before anything can be refused, so linkState() names the host even for an open that
    // failed.
    host_ = o.host;
    if (!setUpTls(o))
        return false;
    // The escaping in compose() and the decoding in MySqlRows both count on this: statements are
    // built as UTF-8, and text columns are read as UTF-8.
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A negative setting would turn into a huge unsigned wait, so it is raised to 0, and 0 leaves
    // the library's own default in force.
    const unsigned connectTimeout = unsigned(std::max(o.connectTimeout, 0));
    if (connectTimeout)
        mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    // Each wait for the server on a read or a write; the library does not retry a
    // timed-out read (measured: the wait is the setting, once).
    const unsigned rw = unsigned(std::max(o.readWriteTimeout, 0));
    if (rw) {
        mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &rw);
        mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &rw);
    }
    // Reconnecting is ours to do, so that a session is never silently replaced.
    const my_bool reconnect = 0;
    mysql_options(mysql_, MYSQL_OPT_RECONNECT, &reconnect);
    // Named variables, because the connect call below takes pointers into them and they must live
    // until it returns.
    const QByteArray host = o.host.toUtf8(), user = o.user.toUtf8(), password = o.password.toUtf8(),
                     db = o.database.toUtf8();
    // One statement per query: never CLIENT_MULTI_STATEMENTS, so no text can carry a second.
    if (!mysql_real_connect(mysql_, o.host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            password.constData(), o.database.isEmpty() ? nullptr : db.constData(),
                            unsigned(o.port), nullptr, CLIENT_MULTI_RESULTS)) {
        explainTlsFailure(o);
        return false;  // the handle stays for its error until close()
    }
    // From here on errorCode() reads a TLS error as a lost link, no longer as a refused handshake.
    connected_ = true;
    database_ = o.database;
    // Where a named host led, fixed for the session: the socket knows it without asking anyone.
    sockaddr_storage peer{};
#ifdef Q_OS_WIN
    int size = sizeof peer;
#else
    socklen_t size = sizeof peer;
#endif
    // This is the class's own socket(), not the system call of that name.
    const auto fd = static_cast<my_socket>(socket());
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) == 0) {
        const QHostAddress a(reinterpret_cast<const sockaddr *>(&peer));
        // A failed lookup, or a peer that is not an IP address, leaves peer_ empty; the open still
        // succeeds.
        if (!a.isNull())
            peer_ = a.toString();
    }
    return true;
}

// Puts the TLS mode's rules on the handle, and returns false only after refuseTls() has recorded
// why. Off sets nothing. Required pins the certificate the probe saw. Verify checks chain and name
// when a CA file is set or no fingerprint is, and pins when a fingerprint is set; with both, both
// must hold.
bool MySqlSession::setUpTls(const Options &o)
{
    // ownError_ outranks the library's error in errorCode(), so a refusal left from an earlier
    // open would hide what happens in this one.
    tlsRefusal_.clear();
    ownError_.clear();
    tlsTimedOut_ = false;
    const TlsSettings &t = o.tls;
    if (t.mode == TlsSettings::Mode::Off)
        return true;
    const my_bool on = 1;
    // Asks for TLS; alone it still takes a server that offers none.
    mysql_options(mysql_, MYSQL_OPT_SSL_ENFORCE, &on);
    const bool verify = t.mode == TlsSettings::Mode::Verify;
    if (verify && !t.caFile.isEmpty()) {
        // Checked before any connection is tried, so that the message can name the setting at
        // fault instead of a general handshake failure.
        switch (TlsSettings::caFault(t.caFile)) {
        case TlsSettings::CaFault::None: break;
        case TlsSettings::CaFault::Missing:
            refuseTls(QStringLiteral("ไม่พบไฟล์ใบรับรอง CA ที่ตั้งไว้ จึงไม่เชื่อมต่อ (Settings.ini: EXCHANGE_TLS_CA)"), t.caFile);
            return false;
        case TlsSettings::CaFault::Unreadable:
            refuseTls(QStringLiteral("อ่านไฟล์ใบรับรอง CA ที่ตั้งไว้ไม่ได้ จึงไม่เชื่อมต่อ (Settings.ini: EXCHANGE_TLS_CA)"), t.caFile);
            return false;
        case TlsSettings::CaFault::NotPem:
            refuseTls(QStringLiteral("ไฟล์ใบรับรอง CA ที่ตั้งไว้ไม่ใช่ใบรับรองแบบ PEM จึงไม่เชื่อมต่อ (Settings.ini: EXCHANGE_TLS_CA)"), t.caFile);
            return false;
        }
        const QByteArray ca = QFile::encodeName(t.caFile);
        mysql_options(mysql_, MYSQL_OPT_SSL_CA, ca.constData());
    }
    const bool pinned = t.mode == TlsSettings::Mode::Required || (verify && !t.fingerprint.isEmpty());
    // With a fingerprint and no CA file this is skipped: a self-signed certificate can then be
    // accepted by its fingerprint alone.
    if (verify && (t.fingerprint.isEmpty() || !t.caFile.isEmpty())) {
        // The chain and the host name; also refuses a server that offers no TLS.
        mysql_options(mysql_, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
    if (!pinned)
        return true;
    if (verify && TlsSettings::normalFingerprint(t.fingerprint).isEmpty()) {
        refuseTls(QStringLiteral("ค่าลายนิ้วมือที่ตั้งไว้ไม่ใช่ SHA-256 (เลขฐานสิบหก 64 หลัก) จึงไม่เชื่อมต่อ "
                                 "(Settings.ini: EXCHANGE_TLS_FINGERPRINT)"),
                  t.fingerprint);
        return false;
    }
    // The library pins by SHA-1 only: the server's certificate is fetched once before any
    // login, its SHA-256 compared, and the session pinned to that very certificate. A pin
    // also makes the library refuse a server that offers no TLS.
    QByteArray sha1;
    {
        // The lock covers only the lookup, not the probe, so one slow server does not hold up
        // opens to others. Two sessions may then probe the same server at once; the later insert
        // simply replaces the earlier.
        std::lock_guard guard(pinLock);
        sha1 = pins.value(pinKey(o));
    }
    if (sha1.isEmpty()) {
        // The probe's limit is in milliseconds and at least one second: a setting of 10 gives
        // 10000, and 0 gives 1000.
        const ServerCertificate c = probeServerCertificate(o.host.isEmpty() ? QStringLiteral("localhost") : o.host, o.port,
                                                           std::max(o.connectTimeout, 1) * 1000);
        if (!c.answered) {
            refuseTls(QStringLiteral("เซิร์ฟเวอร์ %1 ไม่ตอบการเริ่มเข้ารหัส TLS ภายใน %2 วินาที (Settings.ini: CONNECT_TIMEOUT_S)")
                          .arg(serverName(o))
                          .arg(o.connectTimeout),
                      c.error, true);
            return false;
        }
        if (!c.tlsOffered) {
            refuseTls(QStringLiteral("เซิร์ฟเวอร์ %1 ไม่เสนอการเข้ารหัส TLS จึงไม่เชื่อมต่อ (Settings.ini: EXCHANGE_TLS=%2)")
                          .arg(serverName(o), TlsSettings::modeName(t.mode)),
                      QStringLiteral("SSL is required, but the server does not support it"));
            return false;
        }
        if (verify && c.sha256 != t.fingerprint.toLatin1()) {
            refuseTls(QStringLiteral("ลายนิ้วมือ SHA-256 ของใบรับรองเซิร์ฟเวอร์ %1 ไม่ตรงกับที่ตั้งไว้ จึงไม่เชื่อมต่อ "
                                     "(Settings.ini: EXCHANGE_TLS_FINGERPRINT)")
                          .arg(serverName(o)),
                      QStringLiteral("SHA-256 of the server's certificate: %1").arg(QString::fromLatin1(c.sha256)));
            return false;
        }
        // Reached only once the checks above have passed, so a refused certificate is not
        // remembered and the next open probes afresh.
        sha1 = c.sha1;
        std::lock_guard guard(pinLock);
        pins.insert(pinKey(o), sha1);
    }
    // A remembered pin skips the probe. If the server has since changed its certificate, the
    // connect fails and explainTlsFailure() drops the pin.
    mysql_options(mysql_, MARIADB_OPT_TLS_PEER_FP, sha1.constData());
    return true;
}

// The sentence is for the user; the detail becomes ownError_, which makes errorCode() answer as if
// the library's own TLS handshake had failed. That works only with a detail that is not empty.
void MySqlSession::refuseTls(const QString &sentence, const QString &detail, bool timedOut)
{
    tlsRefusal_ = sentence;
    ownError_ = detail;
    tlsTimedOut_ = timedOut;
}

// Gives a failed connect a sentence for the user; an error that is not about TLS leaves
// tlsRefusal_ empty. The order of the tests matters: the untrusted-issuer sentence for Verify
// takes whatever is left, so the expired and wrong-name cases must come before it.
void MySqlSession::explainTlsFailure(const Options &o)
{
    const TlsSettings &t = o.tls;
    if (t.mode == TlsSettings::Mode::Off || mysql_errno(mysql_) != CR_SSL_CONNECTION_ERROR)
        return;
    const QString text = QString::fromUtf8(mysql_error(mysql_));
    const QString server = serverName(o);
    // Zero means the server's greeting was not read, and then a missing CLIENT_SSL bit says
    // nothing about what the server offers.
    const bool greeted = mysql_->server_capabilities != 0;
    if (says(text, {"Fingerprint"})) {
        // The certificate is no longer the one pinned: learnt again on the next open.
        std::lock_guard guard(pinLock);
        pins.remove(pinKey(o));
    }
    if (greeted && !(mysql_->server_capabilities & CLIENT_SSL))
        tlsRefusal_ = QStringLiteral("เซิร์ฟเวอร์ %1 ไม่เสนอการเข้ารหัส TLS จึงไม่เชื่อมต่อ (Settings.ini: EXCHANGE_TLS=%2)")
                          .arg(server, TlsSettings::modeName(t.mode));
    else if (says(text, {"Fingerprint"}))
        tlsRefusal_ = t.mode == TlsSettings::Mode::Verify
                          ? QStringLiteral("ลายนิ้วมือ SHA-256 ของใบรับรองเซิร์ฟเวอร์ %1 ไม่ตรงกับที่ตั้งไว้ จึงไม่เชื่อมต่อ "
                                           "(Settings.ini: EXCHANGE_TLS_FINGERPRINT)")
                                .arg(server)
                          : QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ %1 เปลี่ยนไประหว่างการเชื่อมต่อ จึงไม่เชื่อมต่อ ลองใหม่อีกครั้ง "
                                           "(Settings.ini: EXCHANGE_TLS=%2)")
                                .arg(server, TlsSettings::modeName(t.mode));
    else if (says(text, {"expired", "not yet valid", "CERT_E_EXPIRED", "SEC_E_CERT_EXPIRED", "validity period"}))
        tlsRefusal_ = QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ %1 หมดอายุหรือยังไม่ถึงวันเริ่มใช้ จึงไม่เชื่อมต่อ "
                                     "(Settings.ini: EXCHANGE_TLS=verify)")
                          .arg(server);
    else if (says(text, {"Validation of SSL server certificate failed", "CN_NO_MATCH", "WRONG_PRINCIPAL", "host name", "hostname"}))
        tlsRefusal_ = QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ไม่ได้ออกให้ชื่อ %1 ที่ตั้งไว้ จึงไม่เชื่อมต่อ "
                                     "(ชื่อเซิร์ฟเวอร์ในโปรไฟล์ และ Settings.ini: EXCHANGE_TLS=verify)")
                          .arg(o.host);
    else if (t.mode == TlsSettings::Mode::Verify)
        tlsRefusal_ = QStringLiteral("ใบรับรองของเซิร์ฟเวอร์ %1 ไม่ได้ออกโดยผู้ออกใบรับรองที่เชื่อถือ จึงไม่เชื่อมต่อ "
                                     "(Settings.ini: EXCHANGE_TLS_CA)")
                          .arg(server);
    else
        tlsRefusal_ = QStringLiteral("การเริ่มเข้ารหัส TLS กับเซิร์ฟเวอร์ %1 ไม่สำเร็จ (Settings.ini: EXCHANGE_TLS=%2)")
                          .arg(server, TlsSettings::modeName(t.mode));
}

LinkState MySqlSession::linkState() const
{
    LinkState s;
    s.host = host_;
    if (!mysql_)
        return s;
    // Null on a connection without TLS, which leaves the cipher empty.
    if (const char *cipher = mysql_get_ssl_cipher(mysql_))
        s.cipher = QString::fromLatin1(cipher);
    const char *version = nullptr;
    // Schannel names no cipher for some suites it uses; the protocol's version it always knows.
    if (mariadb_get_infov(mysql_, MARIADB_CONNECTION_TLS_VERSION, &version) == 0 && version && *version)
        s.version = QString::fromLatin1(version);
    s.peer = peer_;
    return s;
}

// May be called repeatedly, as open() and the destructor both do. The recorded refusal and host_
// are kept, so a failed open can still be explained afterwards.
void MySqlSession::close()
{
    if (mysql_)
        mysql_close(mysql_);
    mysql_ = nullptr;
    connected_ = false;
    database_.clear();
    peer_.clear();
}

// Needs an open session. On failure database_ keeps the former name, which is still the one in
// use.
bool MySqlSession::selectDatabase(const QString &database)
{
    if (mysql_select_db(mysql_, database.toUtf8().constData()) != 0)
        return false;
    database_ = database;
    return true;
}

// Replaces the one character at each mark by a literal. With "a=? AND b=?", marks 2 and 10 and the
// values 5 and null, the result is "a=5 AND b=NULL". Marks must ascend, and there must be a value
// for each. The handle has to be open, since text is escaped by its character set.
QByteArray MySqlSession::compose(const NamedSql &sql, const QList<QVariant> &values) const
{
    QByteArray out;
    out.reserve(sql.positional.size() + 16 * values.size());
    qsizetype from = 0;
    QByteArray escaped;
    for (qsizetype k = 0; k < sql.marks.size(); ++k) {
        // Marks count UTF-16 units, so each piece is cut first and converted after; in UTF-8 a
        // Thai letter before a mark would shift its position.
        out += QStringView(sql.positional).mid(from, sql.marks[k] - from).toUtf8();
        from = sql.marks[k] + 1;
        const QVariant &v = values.at(k);
        // Must come before the switch, which would format a null date or text as though it held a
        // value.
        if (isNullValue(v)) {
            out += "NULL";
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Bool: out += v.toBool() ? "1" : "0"; break;
        case QMetaType::Int:
        case QMetaType::LongLong: out += QByteArray::number(v.toLongLong()); break;
        case QMetaType::UInt:
        case QMetaType::ULongLong: out += QByteArray::number(v.toULongLong()); break;
        case QMetaType::Double: out += doubleText(v.toDouble()); break;
        // Hex needs no escaping whatever the bytes are: 00 27 becomes X'0027'. The cost is two
        // characters for each byte.
        case QMetaType::QByteArray: out += "X'" + v.toByteArray().toHex() + '\''; break;
        case QMetaType::QDate: out += "DATE'" + dateText(v.toDate()) + '\''; break;
        case QMetaType::QTime: out += "TIME'" + timeText(v.toTime()) + '\''; break;
        // The date and time go out as the value shows them, with no conversion between time zones.
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            out += "TIMESTAMP'" + dateText(dt.date()) + ' ' + timeText(dt.time()) + '\'';
            break;
        }
        default: {
            // Text, and whatever else: as its text, as the bound form sends it.
            const QByteArray raw = v.toString().toUtf8();
            // The size the library demands: each byte may double, plus a terminating zero.
            // "O'Brien" has 7 bytes, gets room for 15 and uses 8.
            escaped.resize(raw.size() * 2 + 1);
            const unsigned long n = mysql_real_escape_string(mysql_, escaped.data(), raw.constData(), raw.size());
            if (n == static_cast<unsigned long>(-1))
                throw DbError(QStringLiteral("ข้อความส่งให้ฐานข้อมูลไม่ได้: %1").arg(errorText()));
            out += '\'';
            out.append(escaped.constData(), qsizetype(n));
            out += '\'';
        }
        }
    }
    // What follows the last mark, or the whole text when there are no marks.
    out += QStringView(sql.positional).mid(from).toUtf8();
    return out;
}

// Success means the server accepted the statement; its rows are still unread and must be taken or
// skipped before the next query.
bool MySqlSession::query(const QByteArray &statement)
{
    return mysql_real_query(mysql_, statement.constData(), statement.size()) == 0;
}

bool MySqlSession::hasRows() const { return mysql_field_count(mysql_) > 0; }

// A CALL can return several results, and the session refuses a new statement while one is
// outstanding. The current result must already be freed, as it is once its MySqlRows is destroyed.
// Later rows are discarded, but an error in a later result still returns false.
bool MySqlSession::skipMoreResults()
{
    while (mysql_more_results(mysql_)) {
        if (mysql_next_result(mysql_) > 0)
            return false;
        // Null for a result without rows, such as a CALL's closing status.
        if (MYSQL_RES *r = mysql_use_result(mysql_))
            mysql_free_result(r);
    }
    return true;
}

// The library's all-ones error value comes out as -1.
qint64 MySqlSession::affectedRows() const { return qint64(mysql_affected_rows(mysql_)); }

quint64 MySqlSession::insertId() const { return mysql_ ? quint64(mysql_insert_id(mysql_)) : 0; }

unsigned MySqlSession::warningCount() const { return mysql_ ? mysql_warning_count(mysql_) : 0; }

unsigned MySqlSession::errorCode() const
{
    if (!ownError_.isEmpty())
        return CR_SSL_CONNECTION_ERROR;
    if (!mysql_)
        return CR_OUT_OF_MEMORY;
    // Over TLS a link that breaks during a statement is the TLS layer's read or write failing:
    // the same lost link as over plain TCP.
    const unsigned code = mysql_errno(mysql_);
    // Before the connect succeeds the TLS code is passed on unchanged, so a refused handshake is
    // not mistaken for a lost link.
    return connected_ && code == CR_SSL_CONNECTION_ERROR ? CR_SERVER_LOST : code;
}

// Tests in the same order as errorCode(), so that code and text describe the same failure.
QString MySqlSession::errorText() const
{
    if (!ownError_.isEmpty())
        return ownError_;
    return mysql_ ? QString::fromUtf8(mysql_error(mysql_)) : QStringLiteral("Unable to allocate a MySQL session");
}

// 0 stands for no session; MySqlDbSession::interrupt() then has nothing to kill.
quint64 MySqlSession::threadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

// Meaningful only between statements: the server owes nothing then, so a readable socket means it
// hung up or sent something unasked. While a result is being read, waiting rows would look the
// same. The zero timeout keeps the check from blocking.
bool MySqlSession::linkLooksDead() const
{
    if (!mysql_)
        return true;
    const my_socket fd = mysql_get_socket(mysql_);
#ifdef Q_OS_WIN
    if (fd == INVALID_SOCKET)
        return true;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval now{0, 0};
    return ::select(0, &readable, nullptr, nullptr, &now) != 0;
#else
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    // Also true when poll itself fails, and on a hang-up or socket error, which poll reports
    // without being asked.
    return ::poll(&p, 1, 0) != 0;
#endif
}

qintptr MySqlSession::socket() const { return mysql_ ? qintptr(mysql_get_socket(mysql_)) : -1; }

// Takes rows one at a time off the connection instead of storing them all. names_ and types_ are
// filled in column order, so one index serves both and the row's values.
MySqlRows::MySqlRows(MySqlSession &session, bool exactNumbers) : exact_(exactNumbers)
{
    result_ = mysql_use_result(session.handle());
    if (!result_)
        return;
    const unsigned n = mysql_num_fields(result_);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result_);
    for (unsigned i = 0; i < n; ++i) {
        names_.append(QString::fromUtf8(fields[i].name, int(fields[i].name_length)));
        types_.append(qtType(fields[i].type, fields[i].flags));
    }
}

MySqlRows::~MySqlRows()
{
    // Reads what is left, so that the session can serve the next statement.
    if (result_)
        mysql_free_result(result_);
}

// False means either the last row or a broken read; only the session's errorCode() tells them
// apart, as MySqlDbSession::fetch() checks after its loop.
bool MySqlRows::next()
{
    row_ = mysql_fetch_row(result_);
    if (!row_)
        return false;
    // Belongs to the row just fetched, so it is asked for again each time. Values may contain zero
    // bytes, which rules out measuring them as C strings.
    lengths_ = mysql_fetch_lengths(result_);
    return true;
}

// Call only after next() has returned true. The value is a copy, so it outlives the row.
QVariant MySqlRows::value(int i) const
{
    const QMetaType type = types_[i];
    const char *p = row_[i];
    // An SQL NULL keeps its column's type but is null, so compose() writes it back as NULL.
    if (!p)
        return QVariant(type);
    const unsigned long n = lengths_[i];
    switch (type.id()) {
    case QMetaType::Char:
    case QMetaType::Int: return QString::fromLatin1(p, n).toInt();
    case QMetaType::UChar:
    case QMetaType::UInt: return QString::fromLatin1(p, n).toUInt();
    case QMetaType::Short: return QVariant::fromValue(QString::fromLatin1(p, n).toShort());
    case QMetaType::UShort: return QVariant::fromValue(QString::fromLatin1(p, n).toUShort());
    case QMetaType::LongLong: return QString::fromLatin1(p, n).toLongLong();
    case QMetaType::ULongLong: return QString::fromLatin1(p, n).toULongLong();
    case QMetaType::Double: {
        // The server's digits as text: a DECIMAL "0.10" keeps its last zero, which a double would
        // lose.
        if (exact_)
            return QString::fromLatin1(p, n);
        bool ok = false;
        const double d = QString::fromLatin1(p, n).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case QMetaType::QDate: {
        const Stamp t = readStamp(p, n);
        // MySQL's "0000-00-00" gives QDate(0, 0, 0), which is invalid and therefore null.
        return QDate(t.y, t.mo, t.d);
    }
    case QMetaType::QDateTime: {
        const Stamp t = readStamp(p, n);
        // QTime holds milliseconds, so the rest is cut off: 123999 microseconds become 123 ms.
        return QDateTime(QDate(t.y, t.mo, t.d), QTime(t.h, t.mi, t.s, t.us / 1000));
    }
    case QMetaType::QByteArray: return QByteArray(p, qsizetype(n));
    default: return QString::fromUtf8(p, qsizetype(n));
    }
}

}  // namespace zel
