// zel_http_sink: a loopback stand-in for LINE Notify, LINE's Messaging API (push, quota and
// this month's use) and the Slack webhook.
//   zel_http_sink [--port N] [--log FILE] [--fail CLASS] [--quota LIMIT|none] [--used N]
// Answers every notice 200 "ok" (as a Slack webhook does), or fails each one as CLASS says
// (see HttpSink::setFailure; also switched while running: GET /_sink/fail/CLASS,
// /_sink/quota/LIMIT/USED), and appends one JSON line per request (method, path, headers,
// body) to FILE, or to stdout.
#include "http_sink/HttpSink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cstdio>
#include <exception>

using zel::test::HttpSink;

namespace {

QByteArray logLine(const HttpSink::Request &r)
{
    QJsonObject headers;
    for (const auto &h : r.headers) {
        const QString name = QString::fromLatin1(h.first);
        if (!headers.contains(name))
            headers.insert(name, QString::fromLatin1(r.header(h.first)));
    }
    QJsonObject line{
        {QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
        {QStringLiteral("method"), QString::fromLatin1(r.method)},
        {QStringLiteral("path"), QString::fromLatin1(r.target)},
        {QStringLiteral("service"), HttpSink::service(r)},
        {QStringLiteral("headers"), headers},
    };
    // Bodies are UTF-8 text for both services; anything else is kept exactly.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(r.body);
    if (utf8.hasError())
        line.insert(QStringLiteral("body_base64"), QString::fromLatin1(r.body.toBase64()));
    else
        line.insert(QStringLiteral("body"), text);
    return QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zel_http_sink"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Records HTTP requests on 127.0.0.1 and answers 200."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (0: any free one)."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("File the request lines are appended to."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption failOpt(QStringLiteral("fail"),
                                     QStringLiteral("Fail every notice so: %1.").arg(HttpSink::failureClasses().join(u", ")),
                                     QStringLiteral("CLASS"), QStringLiteral("none"));
    const QCommandLineOption quotaOpt(QStringLiteral("quota"), QStringLiteral("LINE's monthly message quota, or none."),
                                      QStringLiteral("LIMIT"), QStringLiteral("1000"));
    const QCommandLineOption usedOpt(QStringLiteral("used"), QStringLiteral("Messages used this month so far."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    cli.addOption(portOpt);
    cli.addOption(logOpt);
    cli.addOption(failOpt);
    cli.addOption(quotaOpt);
    cli.addOption(usedOpt);
    cli.process(app);
    bool limitOk = cli.value(quotaOpt) == u"none", usedOk = false;
    const qint64 limit = limitOk ? -1 : cli.value(quotaOpt).toLongLong(&limitOk);
    const qint64 used = cli.value(usedOpt).toLongLong(&usedOk);
    if (!limitOk || !usedOk || used < 0) {
        std::fprintf(stderr, "zel_http_sink: --quota needs a number or none, --used a number from 0\n");
        return 2;
    }

    bool ok = false;
    const uint port = cli.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "zel_http_sink: --port needs a number from 0 to 65535\n");
        return 2;
    }
    const QString logPath = cli.value(logOpt);

    try {
        HttpSink sink{quint16(port)};
        if (!sink.setFailure(cli.value(failOpt))) {
            std::fprintf(stderr, "zel_http_sink: --fail takes one of %s\n", qPrintable(HttpSink::failureClasses().join(u", ")));
            return 2;
        }
        sink.setQuota(limit, used);
        QObject::connect(&sink, &HttpSink::requestReceived, &app, [&](const HttpSink::Request &r) {
            const QByteArray line = logLine(r);
            if (logPath.isEmpty()) {
                std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                std::fflush(stdout);
                return;
            }
            // Opened per line, so the file may be read or removed while the sink runs.
            QFile f(logPath);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
                std::fprintf(stderr, "zel_http_sink: cannot append to %s\n", qPrintable(logPath));
            else
                f.write(line);
        });
        std::fprintf(stderr, "zel_http_sink listening on %s\n", sink.url().toEncoded().constData());
        std::fflush(stderr);
        return app.exec();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "zel_http_sink: %s\n", e.what());
        return 1;
    }
}
