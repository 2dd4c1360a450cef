// Round trips over a slow link (the fault proxy, DELAY_MS each way), paired A B A B in one run:
//  - the login end to end (profiles read, connect, user check, access-log insert) against the
//    mariadb client doing the same connect, select and insert, and against the two other ways
//    a statement could go: Qt's prepared statements as before (prepare, reset, execute, and
//    the driver's own session set-up), and server-side statements prepared per connection;
//  - each window's search on an open connection against the server's own time for it (the
//    same statement on a direct connection), in round trips above it.
//   bench_wire HOST PORT USER PASSWORD MARIADB_CLIENT [PAIRS] [DELAY_MS]
#include "BenchKit.h"
#include "data/DBM.h"
#include "data/NamedSql.h"
#include "data/SqlText.h"
#include "login/UserLogin.h"
#include "support/FaultProxy.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <mysql.h>

using namespace zel;
using zel::bench::median;
using zel::bench::spread;

namespace {

const QString kUser = QStringLiteral("bench_login");
const QString kPassword = QStringLiteral("bench-ผ่าน");
const QString kVersion = QStringLiteral("63.8.26.1");

struct Link {
    QString host, user, password;
    int port = 0;
};

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The way before: Qt's QMYSQL driver opening the session (its own SET NAMES, INIT_DB and
// SELECT ? + ?), the connection's SET NAMES, then each statement prepared, reset and executed.
void loginAsBefore(const Link &l, int serial)
{
    const QString name = QStringLiteral("before%1").arg(serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(l.host);
        db.setPort(l.port);
        db.setUserName(l.user);
        db.setPassword(l.password);
        db.setDatabaseName(QStringLiteral("zel"));
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_RECONNECT=0"));
        if (!db.open())
            qFatal("before: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET NAMES utf8mb4"));
        const NamedSql user = parseNamedSql(sqlText(QStringLiteral(":/login/sql/QryUser.sql")));
        QSqlQuery s(db);
        s.prepare(user.positional);
        s.addBindValue(kUser);
        if (!s.exec() || !s.next())
            qFatal("before: no user");
        const NamedSql log = parseNamedSql(sqlText(QStringLiteral(":/data/sql/Access_log.sql")));
        QSqlQuery i(db);
        i.prepare(log.positional);
        for (const QVariant &v : {QVariant(kUser), QVariant(QStringLiteral("Login")), QVariant(kVersion)})
            i.addBindValue(v);
        if (!i.exec())
            qFatal("before: %s", qPrintable(i.lastError().text()));
    }
    QSqlDatabase::removeDatabase(name);
}

// Server-side statements on a fresh session: the set-up in the handshake, then each statement
// prepared and executed (kept per connection they would be reused, but a login runs each once).
void loginPrepared(const Link &l)
{
    MYSQL *m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = l.host.toUtf8(), user = l.user.toUtf8(), pass = l.password.toUtf8();
    if (!mysql_real_connect(m, host, user, pass, "zel", unsigned(l.port), nullptr, 0))
        qFatal("prepared: %s", mysql_error(m));
    const auto run = [m](const char *resource, const QList<QString> &values, bool rows) {
        const QByteArray sql = parseNamedSql(sqlText(QString::fromLatin1(resource))).positional.toUtf8();
        MYSQL_STMT *st = mysql_stmt_init(m);
        if (mysql_stmt_prepare(st, sql.constData(), sql.size()))
            qFatal("prepare: %s", mysql_stmt_error(st));
        std::vector<QByteArray> bytes;
        std::vector<MYSQL_BIND> binds(values.size());
        for (const QString &v : values)
            bytes.push_back(v.toUtf8());
        for (size_t i = 0; i < binds.size(); ++i) {
            binds[i] = MYSQL_BIND{};
            binds[i].buffer_type = MYSQL_TYPE_STRING;
            binds[i].buffer = bytes[i].data();
            binds[i].buffer_length = bytes[i].size();
        }
        mysql_stmt_bind_param(st, binds.data());
        if (mysql_stmt_execute(st))
            qFatal("execute: %s", mysql_stmt_error(st));
        if (rows)
            mysql_stmt_store_result(st);
        mysql_stmt_close(st);
    };
    run(":/login/sql/QryUser.sql", {kUser}, true);
    run(":/data/sql/Access_log.sql", {kUser, QStringLiteral("Login"), kVersion}, false);
    mysql_close(m);
}

// The mariadb client: the same connect, the user check and the insert, in one process.
void loginClient(const QString &client, const Link &l)
{
    QProcess p;
    p.start(client, {QStringLiteral("--protocol=TCP"), QStringLiteral("-h"), l.host, QStringLiteral("-P"), QString::number(l.port),
                     QStringLiteral("-u"), l.user, QStringLiteral("-p") + l.password, QStringLiteral("zel"), QStringLiteral("-e"),
                     QStringLiteral("select * from users where username='%1'; "
                                    "INSERT INTO access_log (access_datetime, access_username, access_module, access_version) "
                                    "VALUES (NOW(), '%1', 'Login', '%2')")
                         .arg(kUser, kVersion)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("mariadb client: %s", p.readAllStandardError().constData());
}

struct Way {
    Way(const char *n, std::function<void()> r) : name(n), run(std::move(r)) {}
    const char *name;
    std::function<void()> run;
    QList<double> ms;
    qint64 turns = 0;
};

// Runs each way once per pair, in turn, and counts the round trips of its last run.
void pairs(std::vector<Way> &ways, test::FaultProxy &proxy, int n)
{
    for (int i = 0; i < n; ++i)
        for (Way &w : ways) {
            const qint64 before = proxy.turns();
            QElapsedTimer t;
            t.start();
            w.run();
            w.ms << msSince(t);
            w.turns = proxy.turns() - before;
        }
}

void ratioLine(const Way &a, const Way &b, const char *goal)
{
    QList<double> r;
    for (int i = 0; i < a.ms.size(); ++i)
        r << a.ms[i] / b.ms[i];
    const auto s = spread(r);
    std::printf("  %s / %s per pair: min %.2f / median %.2f / max %.2f%s\n", a.name, b.name, s.min, s.median, s.max, goal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD MARIADB_CLIENT [PAIRS] [DELAY_MS]\n", argv[0]);
        return 2;
    }
    const Link direct{a[1], a[3], a[4], a[2].toInt()};
    const QString client = a[5];
    const int n = a.size() > 6 ? a[6].toInt() : 10;
    const int delay = a.size() > 7 ? a[7].toInt() : 10;

    DbConnection admin(QStringLiteral("bench-admin"), Provider::MySQL);
    admin.setServer(direct.host);
    admin.setPort(direct.port);
    admin.setUsername(direct.user);
    admin.setPassword(direct.password);
    admin.execute(QStringLiteral("DELETE FROM zel.users WHERE username = :u"), {{QStringLiteral("u"), kUser}});
    admin.execute(QStringLiteral("INSERT INTO zel.users (username, fullname, password) VALUES (:u, 'ผู้ทดสอบ', :p)"),
                  {{QStringLiteral("u"), kUser}, {QStringLiteral("p"), kPassword}});

    test::FaultProxy proxy(direct.host, quint16(direct.port));
    proxy.setDelay(delay);
    const Link slow{QStringLiteral("127.0.0.1"), direct.user, direct.password, proxy.port()};

    // The program's own login: the three profiles beside it, all on the proxy.
    QTemporaryDir dir;
    for (const char *file : {"Zel.ini", "Dovel.ini", "Tarnbeck.ini"})
        test::writePlainProfile(dir.path() + u'/' + QLatin1String(file), slow.host,
                                QString::fromLatin1(file).startsWith(u'Z') ? QStringLiteral("zel") : QStringLiteral("zel63"),
                                slow.user, slow.password, QString::number(slow.port));
    TDBModule module(dir.path());
    module.app_version = kVersion;
    UserLogin login;

    std::printf("login through the proxy (%d ms each way), %d pairs\n", delay, n);
    int serial = 0;
    std::vector<Way> ways;
    ways.push_back({"zel", [&] {
                        module.ZelConn.close();  // a login opens its connection
                        if (!login.login(module, kUser, kPassword))
                            qFatal("login refused");
                    }});
    ways.push_back({"mariadb client", [&] { loginClient(client, slow); }});
    ways.push_back({"before (Qt prepared)", [&] { loginAsBefore(slow, ++serial); }});
    ways.push_back({"server-side prepared", [&] { loginPrepared(slow); }});
    pairs(ways, proxy, n);
    for (const Way &w : ways) {
        const auto s = spread(w.ms);
        std::printf("  %-22s min %6.1f / median %6.1f / max %6.1f ms, %lld round trips\n", w.name, s.min, s.median, s.max,
                    qlonglong(w.turns));
    }
    ratioLine(ways[0], ways[1], " (goal: at most 1.3)");
    ratioLine(ways[0], ways[2], "");
    ratioLine(ways[0], ways[3], "");

    // Searches on an open connection: through the proxy and directly, the same statement.
    struct Search {
        const char *window, *resource;
        Params params;
    };
    const QString d1 = QStringLiteral("2026-01-01 00:00:00"), d2 = QStringLiteral("2026-12-21 00:00:00");
    const QList<Search> searches = {
        {"stock balance", ":/reports/sql/erp/QryBalance.sql",
         {{"code1", "0"}, {"code2", "9"}, {"d1", d1}, {"d2", d2}}},
        {"deposits", ":/reports/sql/erp/QryBCARDeposit.sql", {{"d1", d1}, {"d2", d2}}},
        {"goods received", ":/reports/sql/erp/QryBCAPInvoice.sql", {{"d1", d1}, {"d2", d2}}},
        {"Lomar invoices", ":/invoice_upload/sql/erp/QryInvoice.sql", {{"arcode", "AR-L001"}}},
        {"Kerrow orders", ":/purchase_orders/sql/QryPOList.sql", {{"d1", d1}, {"d2", d2}}},
    };
    DbConnection near(QStringLiteral("near"), Provider::MySQL), far(QStringLiteral("far"), Provider::MySQL);
    for (DbConnection *c : {&near, &far}) {
        c->setServer(c == &near ? direct.host : slow.host);
        c->setPort(c == &near ? direct.port : slow.port);
        c->setUsername(direct.user);
        c->setPassword(direct.password);
        c->setDatabase(QStringLiteral("zel63"));
        c->open();
    }
    std::printf("\nsearches on an open connection, %d pairs (one round trip is %d ms)\n", n, 2 * delay);
    bool allWithinOne = true;
    for (const Search &s : searches) {
        const QString sql = sqlText(QString::fromLatin1(s.resource));
        const QString db = QString::fromLatin1(s.resource).contains(u"purchase_orders/sql/Q") ? QStringLiteral("kr_report")
                                                                                              : QStringLiteral("zel63");
        near.setDatabase(db);
        far.setDatabase(db);
        int rows = 0;
        std::vector<Way> w;
        w.push_back({"proxy", [&] { rows = far.select(sql, s.params).rowCount(); }});
        w.push_back({"server", [&] { near.select(sql, s.params); }});
        far.select(sql, s.params);  // the database switch and the server's caches, before timing
        near.select(sql, s.params);
        pairs(w, proxy, n);
        QList<double> over;
        for (int i = 0; i < n; ++i)
            over << w[0].ms[i] - w[1].ms[i];
        const double trips = median(over) / (2.0 * delay);
        allWithinOne = allWithinOne && trips < 1.5;
        std::printf("  %-15s %6d rows: server %7.1f ms, through the proxy %7.1f ms, above the server %5.1f ms = %.2f round trips "
                    "(%lld counted)\n",
                    s.window, rows, median(w[1].ms), median(w[0].ms), median(over), trips, qlonglong(w[0].turns));
    }
    std::printf("  every search within one round trip above the server's time: %s\n", allWithinOne ? "yes" : "NO");
    return 0;
}
