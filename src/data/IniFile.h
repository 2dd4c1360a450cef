#pragma once
#include <QByteArray>
#include <QString>

namespace zel {

// A Windows-style INI file edited in place: values are read by section and key
// (both without regard to case); writing a value changes only that line, so every
// other byte of the file (comments, other keys, blank lines, BOM, the line ends) stays as it was.
class IniFile {
public:
    // Larger files are no profile: refused rather than read into memory.
    static constexpr qsizetype kMaxBytes = 1024 * 1024;

    // A missing file reads as empty; anything but a readable regular file of at most
    // kMaxBytes throws Error. Lines end in CR, LF or CRLF.
    static IniFile load(const QString &path);

    bool existed() const { return existed_; }
    // Empty when the section or key is missing.
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    QByteArray bytes() const { return data_; }
    // Writes the file whole or not at all; throws Error when it cannot.
    void save(const QString &path) const;

private:
    struct Line {
        qsizetype start, end;
    };  // end excludes the line break
    struct Found {
        qsizetype valueStart = -1, valueEnd = -1, sectionEnd = -1;
        bool section = false;
    };
    Found find(const QString &section, const QString &key) const;
    qsizetype lineBreak(qsizetype from) const;  // first CR or LF at or after from, or the end
    qsizetype afterBreak(qsizetype at) const;   // start of the next line

    QByteArray newline() const;

    QByteArray data_;
    bool existed_ = false;
};

}  // namespace zel
