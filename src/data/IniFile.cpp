/*
 * Holds an INI file as raw bytes and edits it by byte offsets, without ever building a parsed
 * model. load() fills the bytes, find() scans them anew for each read or write, and setValue()
 * splices in a value, an entry or a whole section at the offsets found. Those offsets are good
 * only until the bytes next change. Edits stay in memory until save() writes a temporary file
 * beside the target and puts it in the target's place.
 */
#include "data/IniFile.h"

#include "base/Errors.h"
#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include "base/WinFiles.h"

#include <QRandomGenerator>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zel {

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmed(const QByteArray &b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && isBlank(b[s]))
        ++s;
    while (e > s && isBlank(b[e - 1]))
        --e;
    return b.mid(s, e - s);
}

// Decoded before comparing, so that letters outside ASCII also match without regard to case.
bool sameName(const QByteArray &utf8, const QString &name)
{
    return QString::fromUtf8(utf8).compare(name, Qt::CaseInsensitive) == 0;
}
}

#ifndef Q_OS_WIN
namespace {
QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// What a plain open(0666) would give under the process's umask.
mode_t newFileMode()
{
    // The umask can be read only by setting it, so the old one is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}
#endif

IniFile IniFile::load(const QString &path)
{
    IniFile ini;
    QString why;
    std::optional<QByteArray> data = readRegularFile(path, kMaxBytes, &why);
    if (!data) {
        // No data and no reason means a missing file; existed_ then stays false.
        if (why.isEmpty())  // no file yet
            return ini;
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, why));
    }
    ini.data_ = std::move(*data);
    ini.existed_ = true;
    return ini;
}

QByteArray IniFile::newline() const
{
    // The file's own line end: the first one in it.
    const qsizetype at = lineBreak(0);
    // A file without a line break gets LF.
    if (at >= data_.size() || data_[at] == '\n')
        return QByteArray("\n");
    return afterBreak(at) == at + 2 ? QByteArray("\r\n") : QByteArray("\r");
}

qsizetype IniFile::lineBreak(qsizetype from) const
{
    for (qsizetype i = from; i < data_.size(); ++i)
        if (data_[i] == '\n' || data_[i] == '\r')
            return i;
    return data_.size();
}

qsizetype IniFile::afterBreak(qsizetype at) const
{
    // At the end it stays at the end, which is what stops find()'s loop on a last line without a
    // break.
    if (at >= data_.size())
        return data_.size();
    return data_[at] == '\r' && at + 1 < data_.size() && data_[at + 1] == '\n' ? at + 2 : at + 1;
}

// One pass over the lines. valueStart stays -1 when the key is missing, and the first of duplicate
// keys wins. sectionEnd follows the section's header or its last line that is neither blank nor
// comment, so a new key lands before trailing blank lines and comments. In "[a]\nx=1\n\n[b]" key x
// has its value at 6 to 7, and sectionEnd is 8.
IniFile::Found IniFile::find(const QString &section, const QString &key) const
{
    Found found;
    bool inSection = false;
    qsizetype pos = data_.startsWith(kBom) ? kBom.size() : 0;
    while (pos < data_.size()) {
        const qsizetype lineEnd = lineBreak(pos);
        const qsizetype next = afterBreak(lineEnd);
        const QByteArray line = trimmed(data_.mid(pos, lineEnd - pos));
        if (line.startsWith('[')) {
            // A header without "]" matches nothing but still ends the current section.
            const qsizetype close = line.indexOf(']');
            const bool match = close > 0 && sameName(trimmed(line.mid(1, close - 1)), section);
            if (inSection && !match)
                return found;  // a later section of the same name is not looked at
            inSection = inSection || match;
            found.section = found.section || match;
            if (match)
                found.sectionEnd = next;
        } else if (inSection && !line.isEmpty() && line[0] != ';' && line[0] != '#') {
            found.sectionEnd = next;
            const qsizetype eq = line.indexOf('=');
            // A line starting with "=" has no name and is passed over.
            if (eq > 0 && found.valueStart < 0 && sameName(trimmed(line.left(eq)), key)) {
                // Map the trimmed value back onto the raw line.
                const qsizetype rawEq = data_.indexOf('=', pos);
                // line is a trimmed copy whose offsets differ from those in data_, so the value's
                // bounds are found again there. An empty value gives vs == ve.
                qsizetype vs = rawEq + 1, ve = lineEnd;
                while (vs < ve && isBlank(data_[vs]))
                    ++vs;
                while (ve > vs && isBlank(data_[ve - 1]))
                    --ve;
                found.valueStart = vs;
                found.valueEnd = ve;
            }
        }
        pos = next;
    }
    return found;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const Found f = find(section, key);
    return f.valueStart < 0 ? QString() : QString::fromUtf8(data_.mid(f.valueStart, f.valueEnd - f.valueStart));
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    // A key with nothing after its "=" counts as present.
    return find(section, key).valueStart >= 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    QByteArray v = value.toUtf8();
    v.replace('\r', ' ').replace('\n', ' ');  // one value, one line
    const Found f = find(section, key);
    // Only the value's bytes are replaced, so blanks around it stay; for an empty value this is a
    // plain insertion.
    if (f.valueStart >= 0) {
        data_.replace(f.valueStart, f.valueEnd - f.valueStart, v);
        return;
    }
    const QByteArray nl = newline();
    const QByteArray entry = key.toUtf8() + '=' + v + nl;
    if (f.section) {
        qsizetype at = f.sectionEnd;
        // Without this the entry would join the previous line: "[a]" must become "[a]\nx=1\n", not
        // "[a]x=1\n".
        if (at > 0 && data_[at - 1] != '\n' && data_[at - 1] != '\r') {  // last line of the file has no break
            data_.insert(at, nl);
            at += nl.size();
        }
        data_.insert(at, entry);
        return;
    }
    if (!data_.isEmpty() && !data_.endsWith('\n') && !data_.endsWith('\r'))
        data_ += nl;
    data_ += '[' + section.toUtf8() + ']' + nl + entry;
}

void IniFile::save(const QString &path) const
{
#ifndef Q_OS_WIN
    // Written beside the target and renamed over it, so the file is whole or as it was.
    // Our own descriptors rather than QSaveFile: a full disk must say so, and must not
    // leave an empty profile behind a reported success.
    QString target = path;
    const QFileInfo info(path);
    // The rename would otherwise replace the link itself, as it does for a link whose target is
    // missing.
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();  // keep the link, write what it points at
    const auto fail = [&](int err) {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, systemReason(err)));
    };
    struct stat old {};
    // A failed stat counts as no file yet, and the steps below report what really prevents
    // writing.
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        throw Error(QStringLiteral("Cannot write %1: not a regular file").arg(path));
    // Kept in the target's directory because rename works only within one file system. mkstemp
    // writes the chosen name into tmp.
    QByteArray tmp = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        fail(errno);
    // Takes the error by value, since close and unlink may overwrite errno. It does not return:
    // fail() throws.
    const auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmp.constData());
        fail(err);
    };
    // mkstemp creates the file for its owner alone, so the old file's mode, or a new file's usual
    // one, is set here.
    if (::fchmod(fd, existed ? (old.st_mode & 07777) : newFileMode()) != 0)
        abandon(errno);
    const char *p = data_.constData();
    qsizetype left = data_.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            abandon(errno);
        p += n;
        left -= n;
    }
    // Flushed before the rename, or a crash could leave the target's name on contents that never
    // reached the disk.
    if (::fsync(fd) != 0)
        abandon(errno);
    // A late write error can surface here. abandon() is not used, as it would close the descriptor
    // a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        fail(err);
    }
    // Until this succeeds the old file is untouched, so a failure only has the temporary file to
    // remove.
    if (::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        fail(err);
    }
#else
    // The same order as elsewhere: a new file beside the target, flushed, then put in its
    // place in one step. ReplaceFileW keeps the old file's attributes and permissions.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymbolicLink() && info.exists())
        target = info.canonicalFilePath();
    const auto fail = [&](DWORD err) {
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, win::reason(err)));
    };
    const QFileInfo old(target);
    if (old.exists() && !old.isFile())
        throw Error(QStringLiteral("Cannot write %1: not a regular file").arg(path));
    DWORD err = 0;
    QString tmp;
    for (int attempt = 0;; ++attempt) {
        tmp = target + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        if (win::writeNewFile(tmp, data_.constData(), data_.size(), err))
            break;
        // Only a name already taken is tried again, with a new random one, for at most 101 tries;
        // other errors end the save at once.
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 100)
            fail(err);
    }
    if (!win::replaceWith(tmp, target, err)) {
        // err already holds the reason, so deleting the temporary file cannot change what is
        // reported.
        DeleteFileW(win::path(tmp).c_str());
        fail(err);
    }
#endif
}

}  // namespace zel
