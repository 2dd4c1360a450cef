#include "data/IniFile.h"

#include "base/Errors.h"

#include <QFile>
#include <QSaveFile>

namespace zel {

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray trimmed(const QByteArray &b)
{
    qsizetype s = 0, e = b.size();
    while (s < e && isBlank(b[s])) ++s;
    while (e > s && isBlank(b[e - 1])) --e;
    return b.mid(s, e - s);
}

bool sameName(const QByteArray &utf8, const QString &name)
{
    return QString::fromUtf8(utf8).compare(name, Qt::CaseInsensitive) == 0;
}
}

IniFile IniFile::load(const QString &path)
{
    IniFile ini;
    QFile f(path);
    if (!f.exists())
        return ini;
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    ini.data_ = f.readAll();
    ini.existed_ = true;
    return ini;
}

QByteArray IniFile::newline() const
{
    const qsizetype lf = data_.indexOf('\n');
    return lf > 0 && data_[lf - 1] == '\r' ? QByteArray("\r\n") : QByteArray("\n");
}

IniFile::Found IniFile::find(const QString &section, const QString &key) const
{
    Found found;
    bool inSection = false;
    qsizetype pos = data_.startsWith(kBom) ? kBom.size() : 0;
    while (pos < data_.size()) {
        qsizetype next = data_.indexOf('\n', pos);
        const qsizetype lineEnd = next < 0 ? data_.size() : (next > pos && data_[next - 1] == '\r' ? next - 1 : next);
        next = next < 0 ? data_.size() : next + 1;
        const QByteArray line = trimmed(data_.mid(pos, lineEnd - pos));
        if (line.startsWith('[')) {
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
            if (eq > 0 && found.valueStart < 0 && sameName(trimmed(line.left(eq)), key)) {
                // Map the trimmed value back onto the raw line.
                const qsizetype rawEq = data_.indexOf('=', pos);
                qsizetype vs = rawEq + 1, ve = lineEnd;
                while (vs < ve && isBlank(data_[vs])) ++vs;
                while (ve > vs && isBlank(data_[ve - 1])) --ve;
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
    return find(section, key).valueStart >= 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    QByteArray v = value.toUtf8();
    v.replace('\r', ' ').replace('\n', ' ');  // one value, one line
    const Found f = find(section, key);
    if (f.valueStart >= 0) {
        data_.replace(f.valueStart, f.valueEnd - f.valueStart, v);
        return;
    }
    const QByteArray nl = newline();
    const QByteArray entry = key.toUtf8() + '=' + v + nl;
    if (f.section) {
        qsizetype at = f.sectionEnd;
        if (at > 0 && data_[at - 1] != '\n') {  // last line of the file has no break
            data_.insert(at, nl);
            at += nl.size();
        }
        data_.insert(at, entry);
        return;
    }
    if (!data_.isEmpty() && !data_.endsWith('\n'))
        data_ += nl;
    data_ += '[' + section.toUtf8() + ']' + nl + entry;
}

void IniFile::save(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data_) != data_.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

} // namespace zel
