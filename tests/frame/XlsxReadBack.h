#pragma once
// .xlsx workbooks read back by an independent reader: openpyxl (python3-openpyxl), through
// tests/frame/xlsx_read.py.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace zel::test {

// The workbook as JSON (see xlsx_read.py); {"error": …} when it cannot be read.
inline QJsonObject readXlsx(const QString &path, bool summary = false)
{
    QStringList args{QStringLiteral(ZEL_SOURCE_DIR "/tests/frame/xlsx_read.py")};
    if (summary)
        args << QStringLiteral("--summary");
    args << path;
    QProcess p;
    // Debian's own interpreter, where python3-openpyxl is installed (not one found first on PATH).
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QJsonObject xlsxSheet(const QJsonObject &book, int index = 0)
{
    return book.value(QStringLiteral("sheets")).toArray().at(index).toObject();
}

// One cell as "N:1500 #,##0.00", "D:2026-03-10 yyyy-mm-dd", "T:text", bold ones ending in
// " bold"; "-" for an empty cell. The number format shows unless it is General.
inline QString xlsxCell(const QJsonValue &cell)
{
    if (!cell.isArray())
        return QStringLiteral("-");
    const QJsonArray c = cell.toArray();
    const QString kind = c.at(0).toString();
    QString out;
    if (kind == u"n")
        out = QStringLiteral("N:") + QString::number(c.at(1).toDouble(), 'g', 15);
    else if (kind == u"d")
        out = QStringLiteral("D:") + c.at(1).toString().remove(QStringLiteral("T00:00:00")).replace(u'T', u' ');
    else
        out = QStringLiteral("T:") + c.at(1).toString();
    const QString format = c.at(2).toString();
    if (format != u"General")
        out += u' ' + format;
    if (c.at(3).toBool())
        out += QStringLiteral(" bold");
    return out;
}

inline QString xlsxRow(const QJsonValue &row)
{
    QStringList cells;
    for (const QJsonValue &c : row.toArray())
        cells << xlsxCell(c);
    return cells.join(QStringLiteral(" | "));
}

inline QStringList xlsxRows(const QJsonObject &sheet)
{
    QStringList out;
    for (const QJsonValue &r : sheet.value(QStringLiteral("rows")).toArray())
        out << xlsxRow(r);
    return out;
}

}  // namespace zel::test
