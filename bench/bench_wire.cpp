// Round trips over a slow link (the fault proxy, DELAY_MS each way), paired A B A B in one run:
//  - the login end to end (profiles read, connect, user check, access-log insert) with TLS
//    against the mariadb client with --ssl doing the same connect, select and insert; both
//    plain as well, what TLS adds in round trips, the bare handshakes of TLS 1.3 and TLS 1.2,
//    and the one-off certificate probe of EXCHANGE_TLS=required and verify with a fingerprint;
//    and the two other ways a statement could go: Qt's prepared statements as before
//    (prepare, reset, execute, and the driver's own session set-up), and server-side
//    statements prepared per connection;
//  - a search of 100,000 rows on an open TLS session against a plain one (no proxy: the
//    cost of the encryption itself);
//  - each window's search on an open connection against the server's own time for it (the
//    same statement on a direct connection), in round trips above it.
//   bench_wire HOST PORT USER PASSWORD MARIADB_CLIENT [PAIRS] [DELAY_MS]
#include "BenchKit.h"
#include "data/DBM.h"
#include "data/NamedSql.h"
#include "data/SqlText.h"
#include "data/TlsProbe.h"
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

// The bare connect and close of a session: TLS at the version given, or none for an empty one.
void connectOnly(const Link &l, const char *tlsVersion)
{
    MYSQL *m = mysql_init(nullptr);
    if (*tlsVersion) {
        const my_bool on = 1;
        mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_options(m, MARIADB_OPT_TLS_VERSION, tlsVersion);
    }
    const QByteArray host = l.host.toUtf8(), user = l.user.toUtf8(), pass = l.password.toUtf8();
    if (!mysql_real_connect(m, host, user, pass, "zel", unsigned(l.port), nullptr, 0))
        qFatal("connect: %s", mysql_error(m));
    const char *version = nullptr;
    if (*tlsVersion && (mariadb_get_infov(m, MARIADB_CONNECTION_TLS_VERSION, &version) || !version || qstrcmp(version, tlsVersion) != 0))
        qFatal("connect: TLS %s asked, %s given", tlsVersion, version ? version : "none");
    mysql_close(m);
}

// The mariadb client: the same connect, the user check and the insert, in one process.
void loginClient(const QString &client, const Link &l, bool tls)
{
    QProcess p;
    p.start(client, {tls ? QStringLiteral("--ssl") : QStringLiteral("--skip-ssl"), QStringLiteral("--protocol=TCP"),
                     QStringLiteral("-h"), l.host, QStringLiteral("-P"), QString::number(l.port),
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

void printWays(const std::vector<Way> &ways)
{
    for (const Way &w : ways) {
        const auto s = spread(w.ms);
        std::printf("  %-26s min %6.1f / median %6.1f / max %6.1f ms, %lld round trips\n", w.name, s.min, s.median, s.max,
                    qlonglong(w.turns));
    }
}

// The per-pair ratios of a to b; gives their median.
double ratioLine(const Way &a, const Way &b, const char *goal)
{
    QList<double> r;
    for (int i = 0; i < a.ms.size(); ++i)
        r << a.ms[i] / b.ms[i];
    const auto s = spread(r);
    std::printf("  %s / %s per pair: min %.3f / median %.3f / max %.3f%s\n", a.name, b.name, s.min, s.median, s.max, goal);
    return s.median;
}

// The round trips `with` takes beyond `without`.
void addedTurns(const Way &with, const Way &without)
{
    std::printf("  %s: %lld round trips more than %s\n", with.name, qlonglong(with.turns - without.turns), without.name);
}

// The three profiles on the link, and Settings.ini with the lines given.
void writeProfiles(const QString &folder, const Link &l, const QByteArray &settings)
{
    for (const char *file : {"Zel.ini", "Dovel.ini", "Tarnbeck.ini"})
        test::writePlainProfile(folder + u'/' + QLatin1String(file), l.host,
                                QString::fromLatin1(file).startsWith(u'Z') ? QStringLiteral("zel") : QStringLiteral("zel63"),
                                l.user, l.password, QString::number(l.port));
    QFile f(folder + QStringLiteral("/Settings.ini"));
    if (!f.open(QIODevice::WriteOnly) || f.write("[ZEL]\n" + settings) < 0)
        qFatal("cannot write Settings.ini");
}

std::function<void()> zelLogin(TDBModule &module)
{
    return [&module] {
        module.ZelConn.close();  // a login opens its connection
        if (!UserLogin().login(module, kUser, kPassword))
            qFatal("login refused");
    };
}

}  // namespace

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

    // The program's own login: the three profiles beside it, all on the proxy; TLS as by
    // default, and EXCHANGE_TLS=off.
    QTemporaryDir tlsDir, plainDir;
    writeProfiles(tlsDir.path(), slow, {});
    writeProfiles(plainDir.path(), slow, "EXCHANGE_TLS=off\n");
    TDBModule tlsModule(tlsDir.path()), plainModule(plainDir.path());
    for (TDBModule *m : {&tlsModule, &plainModule})
        m->app_version = kVersion;
    zelLogin(tlsModule)();
    zelLogin(plainModule)();
    if (!tlsModule.ZelConn.linkState().encrypted() || plainModule.ZelConn.linkState().encrypted())
        qFatal("the logins' sessions are not TLS and plain: does the server speak TLS?");
    std::printf("login through the proxy (%d ms each way), %d pairs; Zel's session: %s, %s\n", delay, n,
                qPrintable(tlsModule.ZelConn.linkState().version), qPrintable(tlsModule.ZelConn.linkState().cipher));
    int serial = 0;
    std::vector<Way> ways;
    ways.push_back({"zel, TLS", zelLogin(tlsModule)});
    ways.push_back({"mariadb client --ssl", [&] { loginClient(client, slow, true); }});
    ways.push_back({"zel, plain", zelLogin(plainModule)});
    ways.push_back({"mariadb client, plain", [&] { loginClient(client, slow, false); }});
    ways.push_back({"before (Qt prepared)", [&] { loginAsBefore(slow, ++serial); }});
    ways.push_back({"server-side prepared", [&] { loginPrepared(slow); }});
    ways.push_back({"connect only, TLS 1.3", [&] { connectOnly(slow, "TLSv1.3"); }});
    ways.push_back({"connect only, TLS 1.2", [&] { connectOnly(slow, "TLSv1.2"); }});
    ways.push_back({"connect only, plain", [&] { connectOnly(slow, ""); }});
    // The one-off fetch of the server's certificate before the first session of a process
    // (EXCHANGE_TLS=required, or verify with EXCHANGE_TLS_FINGERPRINT).
    ways.push_back({"certificate probe", [&] {
                        if (!probeServerCertificate(slow.host, slow.port, 15000).tlsOffered)
                            qFatal("probe: no TLS");
                    }});
    pairs(ways, proxy, n);
    printWays(ways);
    const double loginRatio = ratioLine(ways[0], ways[1], " (goal: at most 1.3)");
    ratioLine(ways[2], ways[3], "");
    ratioLine(ways[0], ways[2], " (what TLS costs the login)");
    ratioLine(ways[2], ways[4], "");
    ratioLine(ways[2], ways[5], "");
    addedTurns(ways[0], ways[2]);
    addedTurns(ways[1], ways[3]);
    addedTurns(ways[6], ways[8]);
    addedTurns(ways[7], ways[8]);
    std::printf("  login with TLS within 1.3 times the mariadb client with --ssl: %s\n", loginRatio <= 1.3 ? "yes" : "NO");

    // 100,000 rows on an open session, directly: TLS against plain, the same statement.
    {
        const QString sql = QStringLiteral(
            "SELECT seq AS roworder, CONCAT('DOC-', LPAD(seq, 8, '0')) AS DocNo, CONCAT('สินค้าทดสอบ ', seq) AS Name1, "
            "DATE_ADD('2026-01-01', INTERVAL seq % 365 DAY) AS DocDate, CAST(seq * 1.25 AS DECIMAL(19,4)) AS Amount, "
            "seq % 7 AS IsCancel FROM seq_1_to_100000");
        DbConnection tls(QStringLiteral("rows-tls"), Provider::MySQL), plain(QStringLiteral("rows-plain"), Provider::MySQL);
        TlsSettings off;
        off.mode = TlsSettings::Mode::Off;
        plain.setTls(off);
        for (DbConnection *c : {&tls, &plain}) {
            c->setServer(direct.host);
            c->setPort(direct.port);
            c->setUsername(direct.user);
            c->setPassword(direct.password);
            c->setDatabase(QStringLiteral("zel"));
            c->select(sql);  // opened, and the server's caches warm
        }
        if (!tls.linkState().encrypted() || plain.linkState().encrypted())
            qFatal("rows: the sessions are not TLS and plain");
        int rows = 0;
        std::vector<Way> w;
        w.push_back({"100,000 rows, TLS", [&] { rows = tls.select(sql).rowCount(); }});
        w.push_back({"100,000 rows, plain", [&] { plain.select(sql); }});
        const int searchPairs = std::max(n, 30);
        pairs(w, proxy, searchPairs);
        if (rows != 100000)
            qFatal("rows: %d", rows);
        std::printf("\na search of 100,000 rows on an open session, directly, %d pairs (%s)\n", searchPairs,
                    qPrintable(tls.linkState().text()));
        printWays(w);
        const double r = ratioLine(w[0], w[1], " (goal: at most 1.05)");
        std::printf("  TLS within 5 %% of plain: %s\n", r <= 1.05 ? "yes" : "NO");
    }

    // Searches on an open connection: through the proxy and directly, the same statement.
    struct Search {
        const char *window, *resource;
        Params params;
    };
    const QString d1 = QStringLiteral("2026-01-01 00:00:00"), d2 = QStringLiteral("2026-12-21 00:00:00");
    const QList<Search> searches = {
        {"stock balance", ":/reports/sql/erp/QryBalance.sql", {{"code1", "0"}, {"code2", "9"}, {"d1", d1}, {"d2", d2}}},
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
