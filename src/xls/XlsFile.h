#pragma once
#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>

// The file side of the .xls writer: the OLE2 container around the workbook stream, the
// temporary file beside the target, sync and rename, and the spill file for sheet bodies.
namespace zel::biff {

using Put = std::function<void(const char *, qsizetype)>;

// The file a write to path really replaces: a symbolic link is followed to its target,
// so the link stays a link. A path that is no link is itself.
QString replacedFile(const QString &path);

// Writes path as an OLE2 compound file holding one stream "Workbook", whose bytes fill()
// hands to put in order. They go to a temporary beside the file, which is synced and then
// renamed over it; an old file keeps its permissions. Throws zel::Error naming path; on
// failure nothing is left behind and an old file stays as it was.
void writeWorkbookFile(const QString &path, const std::function<void(const Put &put)> &fill);

// The same for a file that another library writes by name: name() is a new, empty file
// beside the target; commit() syncs it and renames it over path (both throw zel::Error
// naming path). Destroyed uncommitted, it leaves nothing behind and an old file stays.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString &path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    QString name() const;
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Sheet bodies past what is worth holding in memory: an unnamed file in the system's
// temporary folder (else beside the workbook), opened on first use and gone with this object.
class SpillFile {
public:
    explicit SpillFile(const QString &path);  // path: the workbook, for messages
    ~SpillFile();
    SpillFile(const SpillFile &) = delete;
    SpillFile &operator=(const SpillFile &) = delete;

    qint64 size() const { return size_; }
    void append(const char *p, qsizetype n);
    // Hands bytes [from, from + n) to put in chunks; appending may go on after.
    void copy(qint64 from, qint64 n, const Put &put);

private:
    [[noreturn]] void fail(const QString &reason) const;

    QString path_;
    std::unique_ptr<QTemporaryFile> file_;
    qint64 size_ = 0;
};

}  // namespace zel::biff
