// The text of a grid's date cells in the user's date style, against Qt writing the same
// dates with the same pattern (the floor), paired A B A B.
//   bench_date_text [CELLS] [ROUNDS]   (defaults 200000, 5)
#include "BenchKit.h"
#include "frame/CellFormat.h"
#include "frame/DateStyle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cells = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const QLocale thai(QLocale::Thai, QLocale::Thailand);
    const QString pattern = QStringLiteral("d/M/yyyy");
    // The dates cycle through 3,000 days from 1 January 2020, so cell 3000 holds the first date
    // again. They are built once, before any clock starts, and both sides read the same list.
    QList<QVariant> values;
    values.reserve(cells);
    for (int i = 0; i < cells; ++i)
        values << QVariant(QDate(2020, 1, 1).addDays(i % 3000));

    QList<double> styleMs[2], floorMs;
    // Adds up the text lengths and is printed at the end, so the compiler cannot drop the
    // formatting as unused work.
    qsizetype sink = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int era = 0; era < 2; ++era) {
            // The style is program-wide state that formatCell takes no argument for, so it is set
            // before each pass and ahead of the clock, which keeps the switch out of the figure.
            setDateStyle({thai, pattern, era ? DateEra::Buddhist : DateEra::Gregorian});
            QElapsedTimer t;
            t.start();
            for (const QVariant &v : std::as_const(values))
                sink += formatCell(v, GridFormat::Date).size();
            styleMs[era] << t.nsecsElapsed() / 1e6;
        }
        QElapsedTimer t;
        t.start();
        // The conversion from QVariant to QDate is timed here too, since formatCell is also handed
        // the QVariant.
        for (const QVariant &v : std::as_const(values))
            sink += thai.toString(v.toDate(), pattern).size();
        floorMs << t.nsecsElapsed() / 1e6;
    }
    // Divides both style medians: a floor of 40 ms and a style at 60 ms would print x1.50.
    const double floor = bench::median(floorMs);
    std::printf("%d date cells, %d rounds (medians): Qt's toString %.1f ms; Gregorian style %.1f ms (x%.2f); "
                "Buddhist style %.1f ms (x%.2f)  [%lld]\n",
                cells, rounds, floor, bench::median(styleMs[0]), bench::median(styleMs[0]) / floor,
                bench::median(styleMs[1]), bench::median(styleMs[1]) / floor, (long long)sink);
    return 0;
}
