// What a screen reader does on the accessibility bus, for bench_grid_access.sh: registers for
// the object, window and focus events (without a listener Qt sends none) and, for each event,
// reads its source's name back from the program, as Orca does before it speaks.
// Prints the events by kind when it ends (SIGTERM or Ctrl+C).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMap>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
int stopPipe[2];

class Reader : public QObject {
    Q_OBJECT
public:
    explicit Reader(const QDBusConnection &bus) : bus_(bus) {}
    QMap<QString, int> counts;
public slots:
    void event(const QDBusMessage &m)
    {
        ++counts[m.member()];
        QDBusMessage ask = QDBusMessage::createMethodCall(m.service(), m.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        ask << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        bus_.call(ask, QDBus::Block, 2000);
    }

private:
    QDBusConnection bus_;
};
}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
                            QDBusConnection::sessionBus());
    const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
    if (!address.isValid()) {
        std::fprintf(stderr, "no accessibility bus: %s\n", qPrintable(address.error().message()));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"));
    Reader reader(bus);
    for (const char *kind : {"object:", "window:", "focus:"}) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
                                                        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        m << QString::fromLatin1(kind);
        const QDBusMessage r = bus.call(m);
        if (r.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "registering %s: %s\n", kind, qPrintable(r.errorMessage()));
            return 1;
        }
    }
    for (const char *iface : {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window", "org.a11y.atspi.Event.Focus"})
        bus.connect(QString(), QString(), QString::fromLatin1(iface), QString(), &reader, SLOT(event(QDBusMessage)));

    if (pipe(stopPipe) != 0)
        return 1;
    std::signal(SIGTERM, [](int) { (void)!write(stopPipe[1], "x", 1); });
    std::signal(SIGINT, [](int) { (void)!write(stopPipe[1], "x", 1); });
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::printf("screen reader listening\n");
    std::fflush(stdout);
    app.exec();
    QStringList seen;
    for (auto it = reader.counts.cbegin(); it != reader.counts.cend(); ++it)
        seen << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf("screen reader heard: %s\n", qPrintable(seen.isEmpty() ? QStringLiteral("nothing") : seen.join(QStringLiteral(", "))));
    return 0;
}
#include "bench_screen_reader.moc"
