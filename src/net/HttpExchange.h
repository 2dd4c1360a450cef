#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace zel {

// One request of the notices: where, what, and how long it may take.
struct HttpRequest {
    QUrl url;
    QByteArray method = QByteArrayLiteral("POST");
    QByteArray contentType;
    QByteArray authorization;                      // empty: no such header
    QList<QPair<QByteArray, QByteArray>> headers;  // further header lines
    QByteArray body;
    int connectTimeoutMs = 0;
    int responseTimeoutMs = 0;
    qint64 maxAnswerBytes = 0;
};

// What came back; a transport failure is no answer.
struct HttpAnswer {
    // What kind of failure it was, for a caller that tells the user what to do.
    enum class Failure {
        None,
        Refused,
        TimedOut,
        Closed,
        HostNotFound,
        Tls,
        TooLong,
        Redirect,
        Network
    };
    bool failed = false;  // transport failure, time-out included
    Failure failure = Failure::None;
    QString reason;  // our own words: never the address, query or token
    int status = 0;
    QUrl location;          // where a redirect points, resolved; empty otherwise
    QByteArray retryAfter;  // the Retry-After header as sent; empty without one
    QByteArray body;        // the answer's first kilobyte
};

// An absolute http(s) address with a host.
bool isHttpUrl(const QUrl &url);

// Sends the request and waits for its answer with the busy pointer, in an event loop that
// keeps user input waiting. Both phases are bounded (connecting, then the answer), the answer
// is read as it comes and cut off past maxAnswerBytes, and a redirect is never followed:
// it comes back as a failure naming the status and the other host, the status kept.
HttpAnswer exchangeHttp(QNetworkAccessManager &client, const HttpRequest &request);

}  // namespace zel
