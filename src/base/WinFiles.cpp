/*
 * Turns paths into the long form the wide-character calls take, and builds on it the two steps of
 * saving a file: writeNewFile() completes and flushes a file under an unused name, then
 * replaceWith() puts it over the target. A write that fails thus never touches the target. The
 * writing calls return false with the system's code in err, which reason() turns into text.
 */
#include "base/WinFiles.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zel::win {

std::wstring path(const QString &p)
{
    // The path is made absolute and cleaned first, because Windows takes a prefixed path
    // literally, without resolving dots or forward slashes. C:/a/../b.ini becomes \\?\C:\b.ini,
    // and //server/share/f becomes \\?\UNC\server\share\f.
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(p).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\?\\")))
        return native.toStdWString();
    if (native.startsWith(QLatin1String("\\\\")))  // \\server\share\...
        native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
    else
        native = QStringLiteral("\\\\?\\") + native;
    return native.toStdWString();
}

QString shortPath(const QString &file)
{
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    // MAX_PATH counts the closing null, so 259 characters still fit and 260 do not.
    if (native.size() < MAX_PATH)
        return native;
    const std::wstring longName = path(file);
    // Without a buffer the call gives the size needed, closing null included. The second call
    // gives the length without the null, so a result of n or more means the name did not fit after
    // all.
    const DWORD n = GetShortPathNameW(longName.c_str(), nullptr, 0);
    if (n == 0)
        return native;
    std::wstring buf(n, L'\0');
    const DWORD got = GetShortPathNameW(longName.c_str(), buf.data(), n);
    if (got == 0 || got >= n)
        return native;
    buf.resize(got);
    const QString s = QString::fromStdWString(buf);
    // Takes the prefix off again: the eight characters of the UNC form give way to two
    // backslashes, the four of the plain form to nothing.
    if (s.startsWith(QLatin1String("\\\\?\\UNC\\")))
        return QStringLiteral("\\\\") + s.mid(8);
    return s.startsWith(QLatin1String("\\\\?\\")) ? s.mid(4) : s;
}

QString reason(DWORD err)
{
    wchar_t *buf = nullptr;
    // The system allocates the text itself, hence the cast of the pointer's address and the
    // LocalFree below. Placeholders in the text stay as they are, since no arguments are passed
    // for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t *>(&buf), 0, nullptr);
    QString text = n && buf ? QString::fromWCharArray(buf, int(n)).trimmed() : QString();
    if (buf)
        LocalFree(buf);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("error %1").arg(err) : text;
}

namespace {
struct Handle {
    HANDLE h;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
}  // namespace

bool writeNewFile(const QString &file, const char *data, qsizetype size, DWORD &err)
{
    const std::wstring name = path(file);
    // CREATE_NEW refuses a taken name, so the deletions below can only hit the file made here.
    Handle f{CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (f.h == INVALID_HANDLE_VALUE) {
        err = GetLastError();
        return false;
    }
    // The error is read first, since the calls after it may overwrite it. The handle is closed
    // before the delete because it shares nothing, and then marked invalid so that Handle does not
    // close it again.
    const auto fail = [&] {
        err = GetLastError();
        CloseHandle(f.h);
        f.h = INVALID_HANDLE_VALUE;
        DeleteFileW(name.c_str());
        return false;
    };
    while (size > 0) {
        // WriteFile takes a 32-bit count, so data goes out in pieces of at most 1 GiB.
        const DWORD chunk = DWORD(std::min<qsizetype>(size, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(f.h, data, chunk, &written, nullptr))
            return fail();
        data += written;
        size -= written;
    }
    if (!FlushFileBuffers(f.h))
        return fail();
    // Closed by hand, because Handle's destructor could not report a failed close.
    const HANDLE h = f.h;
    f.h = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) {
        err = GetLastError();
        DeleteFileW(name.c_str());
        return false;
    }
    return true;
}

bool replaceWith(const QString &from, const QString &to, DWORD &err)
{
    const std::wstring src = path(from), dst = path(to);
    const DWORD old = GetFileAttributesW(dst.c_str());
    if (old != INVALID_FILE_ATTRIBUTES) {
        if (ReplaceFileW(dst.c_str(), src.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            // Windows keeps them itself; Wine's ReplaceFileW does not, so say them again.
            constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
            const DWORD now = GetFileAttributesW(dst.c_str());
            if (now != INVALID_FILE_ATTRIBUTES && (now & kept) != (old & kept)) {
                // Only the three kept bits come from the old file; the rest stay as they are now.
                // If nothing remains set, FILE_ATTRIBUTE_NORMAL stands for no attributes.
                const DWORD want = (now & ~kept) | (old & kept);
                SetFileAttributesW(dst.c_str(), want ? want : FILE_ATTRIBUTE_NORMAL);
            }
            return true;
        }
        err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)  // else the old file went meanwhile: a plain move
            return false;
    }
    // Copying is not allowed here, so a move to another volume fails.
    if (MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    err = GetLastError();
    return false;
}

bool flushFile(const QString &file, DWORD &err)
{
    // FlushFileBuffers needs write access, although nothing is written.
    Handle f{CreateFileW(path(file).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (f.h == INVALID_HANDLE_VALUE || !FlushFileBuffers(f.h)) {
        err = GetLastError();
        return false;
    }
    return true;
}

}  // namespace zel::win
#endif
