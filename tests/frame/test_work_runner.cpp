// A runner's work on real worker threads, with no window: what reaches the window thread,
// what is dropped, and how steps of a long job arrive.
#include "frame/WorkRunner.h"

#include <QCoreApplication>
#include <QTest>

#include <future>
#include <memory>

using namespace zel;

namespace {

// A job that holds its worker until the test lets it go.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::promise<void> reached;
    std::future<void> arrived = reached.get_future();

    // Says it has started, then waits for the gate.
    void hold()
    {
        reached.set_value();
        opened.wait();
    }
    std::function<int(WorkConnections &)> job(int result)
    {
        return [this, result](WorkConnections &) {
            hold();
            return result;
        };
    }
};

bool waitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 10000);
}

}  // namespace

class TestWorkRunner : public QObject {
    Q_OBJECT
    Workers workers_;
    WorkSource source_{&workers_, [] { return ConnectionSet{}; }};

private slots:
    void resultAndEndingReachAWindowlessRunner()
    {
        QObject owner;
        auto *runner = new WorkRunner(source_, &owner);
        int got = 0;
        std::optional<WorkRunner::End> end;
        int idles = 0;
        connect(runner, &WorkRunner::idle, [&] { ++idles; });
        runner->start<int>(
            QStringLiteral("กำลังคิด"), ConnectionId::Zel, [](WorkConnections &) { return 42; }, [&](int &r) { got = r; },
            [&](WorkRunner::End e, const QString &) { end = e; });
        QVERIFY(runner->isBusy());
        QCOMPARE(runner->doing(), QStringLiteral("กำลังคิด"));
        QVERIFY(waitFor([&] { return end.has_value(); }));
        QCOMPARE(got, 42);
        QCOMPARE(*end, WorkRunner::End::Done);
        QCOMPARE(idles, 1);
        QVERIFY(!runner->isBusy());
        QVERIFY(!runner->ticket());
    }

    void failureAndCancelEndTheirWay()
    {
        QObject owner;
        auto *runner = new WorkRunner(source_, &owner);
        QString error;
        std::optional<WorkRunner::End> end;
        runner->start<int>(
            QStringLiteral("x"), ConnectionId::Zel, [](WorkConnections &) -> int { throw Error(QStringLiteral("พัง")); },
            [](int &) { QFAIL("no result after a failure"); }, [&](WorkRunner::End e, const QString &text) {
                end = e;
                error = text; });
        QVERIFY(waitFor([&] { return end.has_value(); }));
        QCOMPARE(*end, WorkRunner::End::Failed);
        QCOMPARE(error, QStringLiteral("พัง"));

        // A cancel frees the runner at once; what the job then returns is dropped.
        Gate gate;
        end.reset();
        bool delivered = false;
        runner->start<int>(
            QStringLiteral("x"), ConnectionId::Zel,
            gate.job(1),
            [&](int &) { delivered = true; }, [&](WorkRunner::End e, const QString &) { end = e; });
        gate.arrived.wait();
        QVERIFY(runner->cancel());
        QCOMPARE(*end, WorkRunner::End::Cancelled);
        QVERIFY(!runner->isBusy());
        gate.open.set_value();
        QVERIFY(workers_[ConnectionId::Zel].finish(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        QVERIFY(!delivered);
    }

    // A new request supersedes the one under way: only its own result and ending arrive.
    void supersededRequestIsDropped()
    {
        QObject owner;
        auto *runner = new WorkRunner(source_, &owner);
        Gate gate;
        QStringList seen;
        runner->start<int>(
            QStringLiteral("first"), ConnectionId::Zel,
            gate.job(1),
            [&](int &) { seen << QStringLiteral("first done"); },
            [&](WorkRunner::End, const QString &) { seen << QStringLiteral("first ended"); });
        gate.arrived.wait();
        // On another worker, so that it does not wait behind the first.
        runner->start<int>(
            QStringLiteral("second"), ConnectionId::KR, [](WorkConnections &) { return 2; },
            [&](int &) { seen << QStringLiteral("second done"); },
            [&](WorkRunner::End, const QString &) { seen << QStringLiteral("second ended"); });
        QCOMPARE(runner->doing(), QStringLiteral("second"));
        QVERIFY(waitFor([&] { return !runner->isBusy(); }));
        gate.open.set_value();
        QVERIFY(workers_[ConnectionId::Zel].finish(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        QCOMPARE(seen, QStringList({QStringLiteral("second done"), QStringLiteral("second ended")}));
    }

    // The window (and its runner) closed before the worker finished: nothing reaches it.
    void goneRunnerGetsNothing()
    {
        auto owner = std::make_unique<QObject>();
        auto *runner = new WorkRunner(source_, owner.get());
        Gate gate;
        auto delivered = std::make_shared<bool>(false);
        runner->start<int>(
            QStringLiteral("x"), ConnectionId::Zel,
            gate.job(1),
            [delivered](int &) { *delivered = true; }, [delivered](WorkRunner::End, const QString &) { *delivered = true; });
        gate.arrived.wait();
        owner.reset();
        gate.open.set_value();
        QVERIFY(workers_[ConnectionId::Zel].finish(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        QVERIFY(!*delivered);
    }

    // Steps reported while the window thread is busy elsewhere arrive once, as the latest
    // step, before the result; steps of a superseded request never arrive.
    void stepsArriveCoalescedAndOnlyForTheCurrentRequest()
    {
        QObject owner;
        auto *runner = new WorkRunner(source_, &owner);
        QList<int> steps;
        bool done = false;
        runner->startReporting<int>(
            QStringLiteral("กำลังส่งข้อมูล"), ConnectionId::Zel,
            [](WorkConnections &, const WorkProgress &progress) {
                for (int i = 1; i <= 1000; ++i)
                    progress(i);
                return 0;
            },
            [&](int step) {
                QVERIFY(!done);
                steps << step;
            },
            [&](int &) { done = true; });
        // The window thread takes no event until the job has reported every step.
        QVERIFY(workers_[ConnectionId::Zel].finish(std::chrono::seconds(10)));
        QVERIFY(waitFor([&] { return done; }));
        QCOMPARE(steps, QList<int>({1000}));

        Gate gate;
        steps.clear();
        runner->startReporting<int>(
            QStringLiteral("first"), ConnectionId::Zel,
            [&gate](WorkConnections &, const WorkProgress &progress) {
                gate.hold();
                progress(7);
                return 0;
            },
            [&](int step) { steps << step; }, {});
        gate.arrived.wait();
        runner->start<int>(QStringLiteral("second"), ConnectionId::KR, [](WorkConnections &) { return 0; }, {});
        gate.open.set_value();
        QVERIFY(workers_[ConnectionId::Zel].finish(std::chrono::seconds(10)));
        QVERIFY(waitFor([&] { return !runner->isBusy(); }));
        QCoreApplication::processEvents();
        QCOMPARE(steps, QList<int>());
    }
};

QTEST_GUILESS_MAIN(TestWorkRunner)

#include "test_work_runner.moc"
