/*
 * Checks how named parameters are turned into positional ones: each :name outside quoted text,
 * brackets and comments becomes a question mark, and the names are listed in the order of those
 * marks. A second mode also takes the comments out, and withList() spreads one list parameter over
 * several numbered ones. All of it works on text alone, so no database is involved.
 */
#include "data/NamedSql.h"
#include "data/SqlText.h"

#include <QTest>

using zel::parseNamedSql;

class TestNamedSql : public QObject {
    Q_OBJECT
private slots:
    void rewrites_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "select * from users where username=:usx and password =:pdx"
                               << "select * from users where username=? and password =?"
                               << QStringList{"usx", "pdx"};
        // A name is listed once for each place it is used, not once for the statement, so a caller
        // can bind by position. The names are lower-cased, and :D1 and :d1 are thus one parameter.
        QTest::newRow("repeated name, any case") << "a >= :D1 and b >= :d1 and c <= :D2"
                                                 << "a >= ? and b >= ? and c <= ?"
                                                 << QStringList{"d1", "d1", "d2"};
        QTest::newRow("colon in quoted text") << "select '00:00:00', ':x', \"it's :y\" from t where a=:a"
                                              << "select '00:00:00', ':x', \"it's :y\" from t where a=?"
                                              << QStringList{"a"};
        // The doubled quote does not end the text. Were it taken as the end, the colon after it
        // might be read as a parameter.
        QTest::newRow("doubled quote inside text") << "select 'it''s :x' where b=:b"
                                                   << "select 'it''s :x' where b=?" << QStringList{"b"};
        QTest::newRow("comments") << "select 1 -- :no\n, /* :nor */ :yes"
                                  << "select 1 -- :no\n, /* :nor */ ?" << QStringList{"yes"};
        // A colon inside brackets belongs to the identifier, and the double colon of a cast is
        // skipped as a pair, so int is not taken for a name.
        QTest::newRow("bracket name and cast") << "select [a:b], x::int from t where c=:c_1"
                                               << "select [a:b], x::int from t where c=?"
                                               << QStringList{"c_1"};
        // A name starts with a letter or an underscore, so :1 stays in the text and gets no entry
        // in the list.
        QTest::newRow("colon before digit is no name") << "select :1, :_u"
                                                       << "select :1, ?"
                                                       << QStringList{"_u"};
    }
    void rewrites()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const auto r = parseNamedSql(sql);
        QCOMPARE(r.positional, positional);
        QCOMPARE(r.names, names);
    }

    // Without comments (what Qt's ODBC driver is given: it takes a ":name" in a comment for a
    // placeholder), each comment one blank, the parameters and the quoted texts as before.
    void dropsComments_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        // A line comment ends before its newline, which is kept.
        QTest::newRow("line comment naming a parameter") << "-- each of :parts runs\nselect NTILE(:parts)"
                                                         << " \nselect NTILE(?)";
        // The blank is needed here: with nothing in its place, a and b would run together into one
        // word.
        QTest::newRow("block comment between tokens") << "select a/* :x */b where c=:c"
                                                      << "select a b where c=?";
        QTest::newRow("comment marks in quoted text stay") << "select '-- :x', '/* :y */' where d=:d"
                                                           << "select '-- :x', '/* :y */' where d=?";
        // Two blanks remain at the end, the one that stood before the comment and the one put in
        // its place.
        QTest::newRow("comment to the end") << "select :a -- :b"
                                            << "select ?  ";
    }
    void dropsComments()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        // The ordinary parse is the reference: dropping comments may change the text but not the
        // parameters or their order.
        const auto kept = parseNamedSql(sql);
        const auto dropped = parseNamedSql(sql, zel::Comments::Drop);
        QCOMPARE(dropped.positional, positional);
        QCOMPARE(dropped.names, kept.names);
        QCOMPARE(dropped.marks.size(), kept.names.size());
        // The marks are positions in the rewritten text, not in the original, and each has to fall
        // on a placeholder.
        for (qsizetype m : dropped.marks)
            QCOMPARE(dropped.positional.at(m), QChar(u'?'));
    }

    // A list parameter becomes one placeholder a value where the statement names it, not in
    // its quoted texts or comments; the other parameters stay as they were.
    void listParameter()
    {
        zel::Params params;
        // The list's name matches in any case, and the new names use the spelling of the argument,
        // so :DocNos becomes :docnos_0 and :docnos_1. The values are added to params under those
        // names, while :x is left for the caller to bind.
        const QString sql = zel::withList(QStringLiteral("select ':docnos' -- :docnos\nfrom t where d in (:DocNos) and x = :x"),
                                          QStringLiteral("docnos"), {QStringLiteral("A"), QStringLiteral("B")}, params);
        QCOMPARE(sql, QStringLiteral("select ':docnos' -- :docnos\nfrom t where d in (:docnos_0, :docnos_1) and x = :x"));
        QCOMPARE(params.value(QStringLiteral("docnos_0")), QVariant(QStringLiteral("A")));
        QCOMPARE(params.value(QStringLiteral("docnos_1")), QVariant(QStringLiteral("B")));
    }
};

QTEST_APPLESS_MAIN(TestNamedSql)
#include "test_named_sql.moc"
