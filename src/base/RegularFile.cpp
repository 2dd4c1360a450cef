/*
 * Reads a small file whole under a byte limit, through a POSIX descriptor or, on Windows, through
 * QFile. The size is checked twice, first as the system reports it and then as counted in the
 * bytes received, because a file can grow in between. Refusals pass through failed(), which stores
 * the reason; a missing file skips it and so leaves no reason.
 */
#include "base/RegularFile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QFileInfo>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zel {

namespace {

std::optional<QByteArray> failed(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

QString tooLarge(qint64 size, qint64 maxBytes)
{
    return QStringLiteral("too large (%1 bytes, at most %2)").arg(size).arg(maxBytes);
}

QString grew(qint64 maxBytes) { return QStringLiteral("too large (more than %1 bytes)").arg(maxBytes); }

#ifndef Q_OS_WIN
QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Closes the descriptor on every way out.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

}  // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, QString *why)
{
    // Clears what an earlier call left, or a missing file would seem to have failed for that old
    // reason.
    if (why)
        why->clear();
#ifndef Q_OS_WIN
    // Non-blocking, so that a FIFO cannot hold the open; the checks are on what was opened.
    const Fd f{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (f.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return failed(why, systemReason(errno));
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        return failed(why, systemReason(errno));
    if (!S_ISREG(st.st_mode))
        return failed(why, QStringLiteral("not a regular file"));
    // The limit itself is allowed: with maxBytes 100, a file of 100 bytes passes and one of 101 is
    // refused before anything is read.
    if (st.st_size > maxBytes)
        return failed(why, tooLarge(st.st_size, maxBytes));
    QByteArray data;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        // A signal interrupted the read before any data came, which is no failure of the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(why, systemReason(errno));
        if (n == 0)
            break;
        data.append(buf, n);
        if (data.size() > maxBytes)  // grew while we read
            return failed(why, grew(maxBytes));
    }
    return data;
#else
    QFile f(path);
    if (!f.exists())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile())
        return failed(why, QStringLiteral("not a regular file"));
    if (info.size() > maxBytes)
        return failed(why, tooLarge(info.size(), maxBytes));
    if (!f.open(QIODevice::ReadOnly))
        return failed(why, f.errorString());
    // The extra byte tells a full file from one that grew: with a limit of 100, 101 bytes received
    // means too large.
    QByteArray data = f.read(maxBytes + 1);  // bounded even if the file grows meanwhile
    if (data.size() > maxBytes)
        return failed(why, grew(maxBytes));
    return data;
#endif
}

}  // namespace zel
