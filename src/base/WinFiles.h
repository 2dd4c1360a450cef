#pragma once
// Windows only: the few file calls the settings and .xls writers make themselves, with
// UTF-16 paths that may be long (past MAX_PATH) and hold any letters.
#include <QString>

#include <string>

#ifdef Q_OS_WIN
#include <windows.h>

namespace zel::win {

// An absolute path in the form the wide-character calls take: backslashes, and the "\\?\"
// prefix so that a path past 260 characters still works.
std::wstring path(const QString &p);

// The system's own text for an error code (in the desktop's language).
QString reason(DWORD err);

// Creates file, which must not exist yet, and writes all of data to it, flushed to disk.
// False with ERROR_FILE_EXISTS or ERROR_ALREADY_EXISTS in err when the name is taken.
bool writeNewFile(const QString &file, const char *data, qsizetype size, DWORD &err);

// Puts the finished file from over to: ReplaceFileW when to exists, so that the file keeps
// its attributes and permissions, else MoveFileExW with write-through. from is gone on
// success and left for the caller to remove on failure.
bool replaceWith(const QString &from, const QString &to, DWORD &err);

// A name of an existing file for another library's calls that take at most MAX_PATH
// characters: the path itself when it is short enough, else its short (8.3) form where the
// file system keeps one (else the path itself, which that library then fails to open).
QString shortPath(const QString &file);

// Flushes a closed file's data to disk (structured storage has no flush of its own).
bool flushFile(const QString &file, DWORD &err);

}  // namespace zel::win
#endif
