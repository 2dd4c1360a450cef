#pragma once
// Windows only: the workbook's OLE2 container through the system's structured storage
// (ole32, which Wine has too), so that the Windows build needs neither libgsf nor GLib.
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
namespace zel::biff {

class StorageOut {
public:
    explicit StorageOut(const QString &path);  // path: the workbook, for messages
    ~StorageOut();                             // an unfinished file is removed
    StorageOut(const StorageOut &) = delete;
    StorageOut &operator=(const StorageOut &) = delete;

    // Makes file, which must not exist yet, a compound file with an empty stream
    // "Workbook". False when the name is taken; throws on any other failure.
    bool create(const QString &file);
    void write(const char *p, qsizetype n);
    // Closes the stream and the container and flushes the file to disk.
    void finish();

private:
    struct State;
    State *d;
};

}  // namespace zel::biff
#endif
