/*
 * Writes files so that the old one stays in place until the new one is complete. A save follows
 * links to the real target, fills a temporary file in the same folder, and puts it over the target
 * as the last step; a failure on the way throws. writeWorkbookFile does all this in one call
 * around an OLE2 container, while ReplacingFile splits it so that another writer can fill the file
 * by name before commit(). SpillFile is separate: it parks bytes in a temporary file and later
 * copies ranges of them to a Put callback.
 */
#include "xls/XlsFile.h"

#include "xls/WriteFailure.h"
#include "xls/XlsCells.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifndef Q_OS_WIN
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#endif

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include "base/WinFiles.h"
#include "xls/Ole2Storage.h"
#else
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zel::biff {

namespace {

constexpr int MaxLinks = 40;  // as the kernel counts before ELOOP
// The most that SpillFile::copy holds in memory at once: 256 KiB.
constexpr qsizetype SpillChunk = 1 << 18;

#ifndef Q_OS_WIN
// Owns the temporary file: on any exit before keep is set, the destructor closes the handle and
// removes the file. An empty name means there is nothing to remove.
struct TempFile {
    QString name;
    FILE *fp = nullptr;
    bool keep = false;
    ~TempFile()
    {
        if (fp)
            std::fclose(fp);
        if (!keep && !name.isEmpty())
            QFile::remove(name);
    }
};
#endif

#ifndef Q_OS_WIN
FILE *openExclusive(const QString &name)
{
    // "x" makes the open fail with EEXIST when the name is taken, which openTemp answers with
    // another name.
    return std::fopen(QFile::encodeName(name).constData(), "wbx");
}

bool replaceFile(const QString &from, const QString &to, int &err)
{
    // rename swaps the file in one step, but only within one file system, hence the temporary
    // beside the target.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    err = errno;
    return false;
}
#endif

// Longest file name the folder takes, in the units its file system counts.
qsizetype nameLimit(const QString &dir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dir);
    return 255;  // UTF-16 units
#else
    // pathconf gives -1 both for an error and for no limit; 255 serves for either.
    const long n = ::pathconf(QFile::encodeName(dir).constData(), _PC_NAME_MAX);
    return n > 0 ? qsizetype(n) : 255;  // bytes
#endif
}

qsizetype nameLength(const QString &name)
{
#ifdef Q_OS_WIN
    return name.size();
#else
    return QFile::encodeName(name).size();
#endif
}

// "~<name>.<tag>.tmp" in the target's folder, the name shortened until the whole fits the
// file system's limit: a Thai name of 80 letters is already 240 bytes.
QString tempName(const QString &dir, const QString &fileName, qsizetype limit)
{
    // A 32-bit number has at most 7 digits in base 36, so the tail takes up to 12 characters; with
    // "~" and a limit of 255, at least 242 units remain for the name.
    const QString tail = QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36)
                         + QStringLiteral(".tmp");
    QString base = fileName;
    // Letters go from the end, and each pass removes at least one UTF-16 unit, so the loop ends.
    while (!base.isEmpty() && nameLength(QLatin1Char('~') + base + tail) > limit)
        base = truncated(base, base.size() - 1);
    return dir + QStringLiteral("/~") + base + tail;
}

#ifndef Q_OS_WIN
// Drops its one reference at the end of the scope. Several of them in a scope are released in
// reverse order of declaration.
struct GObjectRef {
    gpointer p = nullptr;
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
};

QString gsfReason(GsfOutput *out)
{
    const GError *e = gsf_output_error(out);
    return e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("write error");
}
#endif

}  // namespace

// Follows symbolic links, because renaming over a link would replace the link and not the file
// behind it. A chain of 40 links is followed; one more, or a loop, fails with ELOOP.
QString replacedFile(const QString &path)
{
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops <= MaxLinks; ++hops) {
#ifdef Q_OS_WIN
        const QFileInfo fi(p);
        if (!fi.isSymbolicLink())
            return p;
        p = fi.symLinkTarget();
#else
        std::vector<char> buf(PATH_MAX);
        const ssize_t n = ::readlink(QFile::encodeName(p).constData(), buf.data(), buf.size());
        if (n < 0 || size_t(n) >= buf.size())
            return p;  // no link (or no file yet): the path itself
        // readlink adds no terminating zero, so the length must come from n.
        QString target = QFile::decodeName(QByteArray(buf.data(), qsizetype(n)));
        // A relative target is read from the link's own folder, as the kernel reads it.
        if (QDir::isRelativePath(target))
            target = p.left(p.lastIndexOf(QLatin1Char('/')) + 1) + target;
        p = target;
#endif
    }
    failWrite(path, osReason(ELOOP));
}

#ifdef Q_OS_WIN

void writeWorkbookFile(const QString &path, const std::function<void(const Put &)> &fill)
{
    const QString target = replacedFile(path);
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    const qsizetype limit = nameLimit(dir);
    // Until finish() succeeds, out removes the temporary itself if something throws.
    StorageOut out(path);
    QString tmp;
    for (int attempt = 0;; ++attempt) {
        tmp = tempName(dir, targetInfo.fileName(), limit);
        if (out.create(tmp))
            break;
        if (attempt == 100)
            failWrite(path, win::reason(ERROR_FILE_EXISTS));
    }
    fill([&](const char *p, qsizetype n) { out.write(p, n); });
    // Must come before the replacement: it closes the handle, which was opened without sharing.
    // From here on out no longer deletes the file, so the failure branch below does.
    out.finish();
    DWORD err = 0;
    if (!win::replaceWith(tmp, target, err)) {
        DeleteFileW(win::path(tmp).c_str());
        failWrite(path, win::reason(err));
    }
}

struct ReplacingFile::Impl {
    QString path, target, tmp;
    ~Impl()
    {
        if (!tmp.isEmpty())
            DeleteFileW(win::path(tmp).c_str());
    }
};

ReplacingFile::ReplacingFile(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->target = replacedFile(path);
    const QFileInfo targetInfo(d->target);
    const QString dir = targetInfo.absolutePath();
    const qsizetype limit = nameLimit(dir);
    DWORD err = 0;
    for (int attempt = 0;; ++attempt) {
        const QString tmp = tempName(dir, targetInfo.fileName(), limit);
        // Making an empty file reserves the name. tmp is stored only on success, so the destructor
        // cannot delete a file that was already there.
        if (win::writeNewFile(tmp, nullptr, 0, err)) {
            d->tmp = tmp;
            break;
        }
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 100)
            failWrite(path, win::reason(err));
    }
}

void ReplacingFile::commit()
{
    DWORD err = 0;
    if (!win::flushFile(d->tmp, err) || !win::replaceWith(d->tmp, d->target, err))
        failWrite(d->path, win::reason(err));
    // Tells the destructor that there is nothing left to remove; after a failure the name stays
    // set and the temporary is deleted.
    d->tmp.clear();
}

#else

namespace {

// A new file beside target under a name of its own, with the permissions of the file it
// replaces (a new one gets the user's defaults).
void openTemp(TempFile &tmp, const QString &path, const QString &target)
{
    const QFileInfo targetInfo(target);
    const QString dir = targetInfo.absolutePath();
    const qsizetype limit = nameLimit(dir);
    for (int attempt = 0; attempt < 100 && !tmp.fp; ++attempt) {
        tmp.name = tempName(dir, targetInfo.fileName(), limit);
        errno = 0;
        tmp.fp = openExclusive(tmp.name);
        // Only a taken name is worth another attempt; other errors, such as a missing folder,
        // would come back each time.
        if (!tmp.fp && errno != EEXIST) {
            const int err = errno;
            tmp.name.clear();
            failWrite(path, osReason(err));
        }
    }
    if (!tmp.fp)
        failWrite(path, osReason(EEXIST));
    struct stat old;
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    if (::stat(QFile::encodeName(target).constData(), &old) == 0)
        ::fchmod(fileno(tmp.fp), old.st_mode & 07777);
}

// Flushes, syncs and closes the finished temporary, then renames it over target.
void commitTemp(TempFile &tmp, const QString &path, const QString &target)
{
    // The order matters: stdio's buffer goes to the kernel, fsync takes it to disk, and only then
    // does the rename make it visible. Renamed earlier, a crash could leave the target incomplete.
    errno = 0;
    if (std::fflush(tmp.fp) != 0 || std::ferror(tmp.fp))
        failWrite(path, osReason(errno ? errno : EIO));
    if (::fsync(fileno(tmp.fp)) != 0)
        failWrite(path, osReason(errno));
    FILE *fp = tmp.fp;
    // Cleared before fclose, which ends the stream even when it fails; otherwise TempFile would
    // close it a second time.
    tmp.fp = nullptr;
    if (std::fclose(fp) != 0)
        failWrite(path, osReason(errno));
    int err = 0;
    if (!replaceFile(tmp.name, target, err))
        failWrite(path, osReason(err));
    tmp.keep = true;
}

}  // namespace

void writeWorkbookFile(const QString &path, const std::function<void(const Put &)> &fill)
{
    // gsf_init runs once per process, even when several threads save at the same time.
    static std::once_flag gsfReady;
    std::call_once(gsfReady, [] { gsf_init(); });

    const QString target = replacedFile(path);
    TempFile tmp;
    openTemp(tmp, path, target);

    {
        // TRUE keeps tmp.fp open when the sink closes, since commitTemp still has to sync it.
        GObjectRef sink{gsf_output_stdio_new_FILE(QFile::encodeName(tmp.name).constData(), tmp.fp, TRUE)};
        if (!sink.p)
            failWrite(path, QStringLiteral("cannot open the output"));
        GObjectRef ole{gsf_outfile_msole_new(GSF_OUTPUT(sink.p))};
        // FALSE asks for a stream, not a folder, inside the container.
        GObjectRef book{gsf_outfile_new_child(GSF_OUTFILE(ole.p), "Workbook", FALSE)};
        GsfOutput *out = GSF_OUTPUT(book.p);
        fill([&](const char *p, qsizetype n) {
            if (n > 0 && !gsf_output_write(out, size_t(n), reinterpret_cast<const guint8 *>(p)))
                failWrite(path, gsfReason(out));
        });
        // Closed from the inside out: the stream, then the container, which completes its own
        // structures on closing, then the sink if it is still open.
        if (!gsf_output_close(out))
            failWrite(path, gsfReason(out));
        if (!gsf_output_close(GSF_OUTPUT(ole.p)))
            failWrite(path, gsfReason(GSF_OUTPUT(ole.p)));
        if (!gsf_output_is_closed(GSF_OUTPUT(sink.p)) && !gsf_output_close(GSF_OUTPUT(sink.p)))
            failWrite(path, gsfReason(GSF_OUTPUT(sink.p)));
    }

    commitTemp(tmp, path, target);
}

struct ReplacingFile::Impl {
    QString path, target;
    TempFile tmp;
};

ReplacingFile::ReplacingFile(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    d->target = replacedFile(path);
    openTemp(d->tmp, path, d->target);
    // The other library opens it by name; this handle is not needed until the commit.
    std::fclose(d->tmp.fp);
    d->tmp.fp = nullptr;
}

void ReplacingFile::commit()
{
    // "rb+" keeps the content the other writer left, where "wb" would empty it. The handle is
    // needed for the fsync in commitTemp.
    d->tmp.fp = std::fopen(QFile::encodeName(d->tmp.name).constData(), "rb+");
    if (!d->tmp.fp)
        failWrite(d->path, osReason(errno));
    commitTemp(d->tmp, d->path, d->target);
}

#endif

// Defined here because Impl must be complete where it is deleted; an uncommitted temporary goes
// with it.
ReplacingFile::~ReplacingFile() = default;

QString ReplacingFile::name() const
{
#ifdef Q_OS_WIN
    return d->tmp;
#else
    return d->tmp.name;
#endif
}

SpillFile::SpillFile(const QString &path) : path_(path) {}

SpillFile::~SpillFile() = default;

void SpillFile::fail(const QString &reason) const
{
    failWrite(path_, QStringLiteral("%1 (temporary file)").arg(reason));
}

void SpillFile::append(const char *p, qsizetype n)
{
    if (n <= 0)
        return;
    // The file is made with the first bytes, so a SpillFile that receives none leaves the disk
    // alone.
    if (!file_) {
        // The system's temporary folder, else the workbook's own (QDir::tempPath() is empty
        // when TMPDIR names no folder). On Linux the file gets no name at all (O_TMPFILE).
        QStringList reasons;
        for (const QString &dir : {QDir::tempPath(), QFileInfo(path_).absolutePath()}) {
            if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
                reasons << QStringLiteral("no folder %1").arg(QDir::toNativeSeparators(dir));
                continue;
            }
            file_ = std::make_unique<QTemporaryFile>(dir + QStringLiteral("/~zel-xls-XXXXXX"));
            if (file_->open())
                break;
            reasons << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), file_->errorString());
            // A null file_ after the loop means that neither folder worked, and the error then
            // lists both reasons.
            file_.reset();
        }
        if (!file_)
            fail(reasons.join(QStringLiteral("; ")));
    }
    if (file_->write(p, n) != n)
        fail(file_->errorString());
    // Marks the end of the data, where copy() puts the position back.
    size_ += n;
}

// The range must lie within the bytes already appended. Reading moves the same file position that
// append() writes at.
void SpillFile::copy(qint64 from, qint64 n, const Put &put)
{
    // Also keeps an empty range from touching file_, which is null before the first append.
    if (n <= 0)
        return;
    if (!file_->flush() || !file_->seek(from))
        fail(file_->errorString());
    // 600000 bytes go out as 262144, 262144 and 75712.
    std::vector<char> chunk(size_t(std::min<qint64>(n, SpillChunk)));
    while (n > 0) {
        const qint64 want = std::min<qint64>(n, qint64(chunk.size()));
        const qint64 got = file_->read(chunk.data(), want);
        if (got != want)
            fail(got < 0 ? file_->errorString() : QStringLiteral("the temporary file ended early"));
        put(chunk.data(), qsizetype(got));
        n -= got;
    }
    // Appending goes on at the end.
    if (!file_->seek(size_))
        fail(file_->errorString());
}

}  // namespace zel::biff
