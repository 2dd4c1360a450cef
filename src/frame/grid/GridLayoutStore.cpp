/*
 * Keeps grid layouts and last used save folders in one JSON file, under "grids" by grid name and
 * "saveFolders" by window. Nothing is cached: each call reads the file again, and a change puts
 * its entry into what was read and writes the whole file back. Reading falls back to empty
 * results, while a failed write throws Error.
 */
#include "frame/grid/GridLayoutStore.h"

#include "base/Errors.h"
#include "base/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace zel {

namespace {

constexpr qint64 MaxFileSize = 1 << 20;  // a few windows' layouts take a few KB

// No text, broken JSON and a version other than 1 all come out as an empty object, so callers need
// no error path: a value missing from it reads as empty, 0 or false.
QJsonObject readRoot()
{
    const std::optional<QByteArray> text = readRegularFile(GridLayoutStore::filePath(), MaxFileSize);
    if (!text)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(*text).object();
    return root.value(QStringLiteral("version")).toInt() == 1 ? root : QJsonObject();
}

QJsonObject readAll() { return readRoot().value(QStringLiteral("grids")).toObject(); }

// member of the file's root: "grids" or "saveFolders"; the other is kept as it is.
void writeMember(const QString &member, const QJsonObject &value)
{
    const QString path = GridLayoutStore::filePath();
    if (!QDir().mkpath(GridLayoutStore::folder()))
        throw Error(QStringLiteral("สร้างโฟลเดอร์ %1 ไม่ได้").arg(QDir::toNativeSeparators(GridLayoutStore::folder())));
    // What stands at the file's place and is neither a file nor a link to one (a FIFO, a link
    // to a device) is taken away first: QSaveFile would write beside a link's target.
    const QFileInfo at(path);
    // exists() follows links, so isSymLink() is needed to catch a link whose target is gone. A
    // directory is not removed; opening the file then fails and throws below.
    if ((at.exists() || at.isSymLink()) && !at.isFile() && !at.isDir() && !QFile::remove(path))
        throw Error(QStringLiteral("บันทึกรูปแบบตาราง %1 ไม่ได้: ลบสิ่งที่อยู่ในที่ของไฟล์ไม่ได้").arg(QDir::toNativeSeparators(path)));
    // Read again right before writing, so that the member not being written is carried over.
    QJsonObject root = readRoot();
    root.insert(QStringLiteral("version"), 1);
    root.insert(member, value);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on the
    // way leaves the earlier layouts as they were.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 || !f.commit())
        throw Error(QStringLiteral("บันทึกรูปแบบตาราง %1 ไม่ได้: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

void writeAll(const QJsonObject &grids) { writeMember(QStringLiteral("grids"), grids); }

// A level without a field name is no level; a missing "descending" reads as false.
std::optional<GridLayout::Level> levelOf(const QJsonValue &v)
{
    const QJsonObject o = v.toObject();
    const QString field = o.value(QStringLiteral("field")).toString();
    if (field.isEmpty())
        return std::nullopt;
    return GridLayout::Level{field, o.value(QStringLiteral("descending")).toBool()};
}

QJsonObject levelJson(const GridLayout::Level &l)
{
    return {{QStringLiteral("field"), l.field}, {QStringLiteral("descending"), l.descending}};
}

}  // namespace

// ZEL_CONFIG_DIR goes before everything else. On Windows APPDATA comes next, but not in Qt's test
// mode, where QStandardPaths gives a test location instead.
QString GridLayoutStore::folder()
{
    if (const QString own = qEnvironmentVariable("ZEL_CONFIG_DIR"); !own.isEmpty())
        return own;
#ifdef Q_OS_WIN
    if (const QString roaming = qEnvironmentVariable("APPDATA"); !roaming.isEmpty() && !QStandardPaths::isTestModeEnabled())
        return QDir::fromNativeSeparators(roaming) + QStringLiteral("/Zel");
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/zel");
}

QString GridLayoutStore::filePath() { return folder() + QStringLiteral("/grid-layouts.json"); }

// Gives nothing only when the grid has no entry. A damaged entry still loads in part: columns and
// levels without a field name are skipped and the rest is kept.
std::optional<GridLayout> GridLayoutStore::load(const QString &grid)
{
    const QJsonValue v = readAll().value(grid);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    GridLayout layout;
    for (const QJsonValue &c : o.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject col = c.toObject();
        const QString field = col.value(QStringLiteral("field")).toString();
        if (field.isEmpty())
            continue;
        // Widths are held to 0 to 4000: 9000 loads as 4000 and -5 as 0. A missing width is 0 as
        // well, which is how save() leaves out a column without one.
        layout.columns.append({field, qBound(0, col.value(QStringLiteral("width")).toInt(), 4000),
                               col.value(QStringLiteral("hidden")).toBool()});
    }
    for (const QJsonValue &l : o.value(QStringLiteral("grouping")).toArray())
        if (const auto level = levelOf(l))
            layout.grouping.append(*level);
    layout.sort = levelOf(o.value(QStringLiteral("sort")));
    return layout;
}

// Writes only what differs from what load() assumes: no width when it is 0, no "hidden" when the
// column shows, no "sort" when there is none.
void GridLayoutStore::save(const QString &grid, const GridLayout &layout)
{
    QJsonArray columns, grouping;
    for (const GridLayout::Column &c : layout.columns) {
        QJsonObject col{{QStringLiteral("field"), c.field}};
        if (c.width > 0)
            col.insert(QStringLiteral("width"), c.width);
        if (c.hidden)
            col.insert(QStringLiteral("hidden"), true);
        columns.append(col);
    }
    for (const GridLayout::Level &l : layout.grouping)
        grouping.append(levelJson(l));
    QJsonObject o{{QStringLiteral("columns"), columns}, {QStringLiteral("grouping"), grouping}};
    if (layout.sort)
        o.insert(QStringLiteral("sort"), levelJson(*layout.sort));
    // The other grids' entries are read and written back unchanged; only this grid's is replaced.
    QJsonObject all = readAll();
    all.insert(grid, o);
    writeAll(all);
}

void GridLayoutStore::remove(const QString &grid)
{
    QJsonObject all = readAll();
    // Without an entry nothing is written, so forgetting a layout that was never saved creates no
    // file.
    if (!all.contains(grid))
        return;
    all.remove(grid);
    writeAll(all);
}

// The folder may have been deleted or its drive taken away since it was kept; it is then given as
// empty, though its entry stays in the file.
QString GridLayoutStore::saveFolder(const QString &window)
{
    const QString kept = readRoot().value(QStringLiteral("saveFolders")).toObject().value(window).toString();
    return !kept.isEmpty() && QFileInfo(kept).isDir() ? kept : QString();
}

void GridLayoutStore::setSaveFolder(const QString &window, const QString &folder)
{
    QJsonObject folders = readRoot().value(QStringLiteral("saveFolders")).toObject();
    // Saving to the same folder again costs no write. An empty folder for a window not yet known
    // also counts as unchanged, since a missing entry reads as empty.
    if (folders.value(window).toString() == folder)
        return;
    folders.insert(window, folder);
    writeMember(QStringLiteral("saveFolders"), folders);
}

}  // namespace zel
