/*
 * Turns a password into printable text for a settings file and back: UTF-8 bytes are encrypted,
 * Base64-encoded and put behind a prefix naming the scheme. readSecret goes by that prefix alone,
 * passing unprefixed text through and handing the rest to unprotectSecret. On Windows the system
 * holds the key; elsewhere both directions get it from loadKey, which creates the key file only
 * when something is being protected. Comparison and wiping of secrets in memory stand apart from
 * this path and are the same on both platforms.
 */
#include "data/Secrets.h"

#include "base/Errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include "base/WinFiles.h"

#include <windows.h>
#include <dpapi.h>
#else
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zel {

namespace {
#ifdef Q_OS_WIN
// The prefix is the sole mark of protected form. If it changed, values already stored would no
// longer match, and readSecret would return their encoded text as the password.
const QString kPrefix = QStringLiteral("dpapi:");
#else
const QString kPrefix = QStringLiteral("zelbox1:");
#endif
}

bool sameSecret(QByteArrayView a, QByteArrayView b)
{
    // Every byte of the longer one is looked at, whatever differs first.
    const qsizetype n = std::max(a.size(), b.size());
    // The sizes must count on their own, because the shorter input is padded with zeros below:
    // "ab" and "ab" plus a zero byte differ in no XOR, only here.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        // Differences are gathered with OR and tested once after the loop; an early return would
        // make the time depend on where the first one lies.
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

namespace {
void wipeBytes(void *p, size_t n)
{
    // Through a volatile pointer, so that the compiler cannot drop stores to memory about to go.
    auto *v = static_cast<volatile unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        v[i] = 0;
}
}

void wipeSecret(QString &secret)
{
    // Only a text of its own: a shared one would be copied first and the copy wiped.
    if (secret.isDetached())
        wipeBytes(secret.data(), size_t(secret.size()) * sizeof(QChar));
    // For a shared text this just lets go of the reference; the other holders keep their
    // characters.
    secret.clear();
}

void wipeSecret(QByteArray &secret)
{
    if (secret.isDetached())
        wipeBytes(secret.data(), size_t(secret.size()));
    secret.clear();
}

QString secretKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zel/secret.key");
}

#ifdef Q_OS_WIN

QString protectSecret(const QString &plain)
{
    QByteArray in = plain.toUtf8();
    // The blob points into the buffer of 'in', which must stay alive and unresized until the call
    // returns.
    DATA_BLOB src{DWORD(in.size()), reinterpret_cast<BYTE *>(in.data())}, out{};
    const bool ok = CryptProtectData(&src, L"Zel", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    // Taken at once, since later calls may overwrite the thread's last error. The plain bytes are
    // then wiped before the throw, so failure leaves no copy in 'in' either.
    const DWORD err = GetLastError();
    SecureZeroMemory(in.data(), size_t(in.size()));
    if (!ok)
        throw Error(QStringLiteral("The password could not be protected: %1").arg(win::reason(err)));
    // A deep copy, so the buffer that DPAPI allocated can be released with LocalFree straight
    // after.
    const QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return kPrefix + QString::fromLatin1(blob.toBase64());
}

std::optional<QString> unprotectSecret(const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    // Strict decoding: a stray character makes the value fail instead of being skipped.
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    QByteArray &blob = *decoded;
    DATA_BLOB src{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())}, out{};
    if (!CryptUnprotectData(&src, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString plain = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The text has been copied out by now; the system's plain buffer is wiped before it is freed,
    // as LocalFree does not clear it.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

#else

namespace {

void initSodium()
{
    // Repeated calls are fine: sodium_init gives 1 when already initialised, and only a negative
    // result is a failure.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("libsodium could not be initialised"));
}

QString reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

[[noreturn]] void badKey(const QString &path, const QString &why)
{
    throw Error(QStringLiteral("The password key %1 cannot be used: %2").arg(path, why));
}

// Reads the key, making it on first use. Nothing without 'create' when it is missing.
// A key that exists but cannot be read, or that others may read or write, is an error.
std::optional<QByteArray> loadKey(bool create)
{
    const QString path = secretKeyPath();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO with no writer. The checks
    // below use this descriptor, not the path, so the file examined is the file read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        const bool statted = ::fstat(fd, &st) == 0;
        const int err = errno;
        // One byte of room beyond the key shows up a file that is too long: with a 32-byte key, a
        // longer file reads as 33 and is refused as damaged.
        QByteArray key(crypto_secretbox_KEYBYTES + 1, Qt::Uninitialized);
        const ssize_t n = statted && S_ISREG(st.st_mode) ? ::read(fd, key.data(), size_t(key.size())) : -1;
        // Both errno values are kept before close, which may change errno.
        const int readErr = errno;
        ::close(fd);
        if (!statted)
            badKey(path, reason(err));
        if (!S_ISREG(st.st_mode))
            badKey(path, QStringLiteral("not a regular file"));
        if (st.st_uid != ::geteuid())
            badKey(path, QStringLiteral("it belongs to another user"));
        // Any group or other bit refuses the key: 0640 & 077 leaves 040, while 0600 leaves 0.
        if (st.st_mode & 077)  // as ssh refuses an open private key
            badKey(path, QStringLiteral("other users may read or write it (mode %1; it must be 600)")
                             .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0')));
        if (n < 0)
            badKey(path, reason(readErr));
        if (n != crypto_secretbox_KEYBYTES)
            throw Error(QStringLiteral("The password key %1 is damaged").arg(path));
        key.resize(n);
        return key;
    }
    const int openErr = errno;
    struct stat lst {};
    // Only a path with nothing at it goes on to creation; any other failure to open, such as
    // denied access, throws.
    if (openErr != ENOENT || ::lstat(native.constData(), &lst) == 0)  // a dangling link is there, yet opens nothing
        badKey(path, openErr == ENOENT ? QStringLiteral("a link to a file that does not exist") : reason(openErr));
    if (!create)
        return std::nullopt;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("Cannot create %1").arg(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // O_EXCL: if another instance made the key meanwhile, use that one.
    const int out = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        if (errno == EEXIST) {
            // Passing false keeps this to one level of recursion: the inner call reads the other
            // instance's key or reports it missing, but never tries to create one.
            if (auto made = loadKey(false))
                return made;
            badKey(path, QStringLiteral("it vanished while it was made"));
        }
        throw Error(QStringLiteral("Cannot create the password key %1: %2").arg(path, reason(errno)));
    }
    const bool ok = ::write(out, key.constData(), size_t(key.size())) == key.size();
    const int err = errno;
    ::close(out);
    if (!ok) {
        // A partly written key must not stay behind, or each later load would reject it as
        // damaged.
        QFile::remove(path);
        throw Error(QStringLiteral("Cannot write the password key %1: %2").arg(path, reason(err)));
    }
    return key;
}

}  // namespace

QString protectSecret(const QString &plain)
{
    initSodium();
    const QByteArray key = loadKey(true).value();  // never empty: loadKey(true) throws instead
    const QByteArray msg = plain.toUtf8();
    // Layout: nonce, then MAC, then ciphertext as long as the message. An 8-byte password takes 24
    // + 16 + 8 = 48 bytes, or 64 Base64 characters after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A fresh nonce for each call, stored in the clear because opening needs it. Secretbox must
    // not reuse one under the same key; it also makes equal passwords give different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(msg.constData()),
                          size_t(msg.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> unprotectSecret(const QString &stored)
{
    if (!stored.startsWith(kPrefix))
        return std::nullopt;
    initSodium();
    // Opening never makes a key, as a new one could not open an existing value. A missing key
    // gives nothing, but an unusable one throws.
    const auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Exactly the overhead is accepted: that is an empty password. Anything shorter would make the
    // size below negative.
    if (box.size() < overhead)
        return std::nullopt;
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The MAC is verified before decrypting, so altered data or a different key ends here and not
    // in garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

#endif

bool isProtectedSecret(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString readSecret(const QString &stored)
{
    if (!isProtectedSecret(stored))
        return stored;
    if (auto s = unprotectSecret(stored))
        return *s;
    throw Error(QStringLiteral("The stored password cannot be opened for this user"));
}

}  // namespace zel
