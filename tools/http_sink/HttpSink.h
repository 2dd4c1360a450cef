#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace zel::test {

// A plain-HTTP endpoint on loopback that records every request and answers as told.
// Runs on the thread that made it, so a caller blocked in a local event loop on the
// same thread is still served.
class HttpSink : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query exactly as sent
        QByteArray version;
        QList<QPair<QByteArray, QByteArray>> headers;  // in order, as sent
        QByteArray body;                               // chunked bodies already joined

        QByteArray path() const;
        // Case-insensitive; several headers of one name are joined with ", ".
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        int headerCount(const QByteArray &name) const;
    };

    enum class Mode {
        Answer,  // the chosen status and body
        Hold,    // read the request, never answer, keep the connection open
    };

    // Listens on 127.0.0.1; port 0 takes a free one. Throws std::runtime_error when it cannot.
    explicit HttpSink(quint16 port = 0, QObject *parent = nullptr);
    ~HttpSink() override;

    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void setMode(Mode mode) { mode_ = mode; }
    void setAnswer(int status, const QByteArray &body,
                   const QByteArray &contentType = QByteArrayLiteral("application/json"));
    // An extra header line on every normal answer (Set-Cookie, say).
    void addAnswerHeader(const QByteArray &name, const QByteArray &value) { answerHeaders_.append({name, value}); }
    // Requests for fromPath are sent on with the given status (301, 302, 303, 307, 308) to
    // `to`: a path of this sink ("/moved") or an absolute address.
    void redirect(const QString &fromPath, const QString &to, int status = 307);

    // Told to fail the notices one way: every request but the quota reads and the sink's own
    // control paths gets that answer until told "none". Classes, by what the user must do:
    //   fix the address or token: "401", "403", "404", "410" (Slack: invalid_token,
    //     action_prohibited, no_service, channel_is_archived), "redirect" (302 elsewhere);
    //   wait, then send again: "429" (Retry-After: 60), "quota" (LINE's monthly limit);
    //   send again: "500", "503", "timeout" (taken, never answered), "close" (hung up).
    // A refused connection is a port nobody listens on. False for a name not listed.
    bool setFailure(const QString &failure);
    QString failure() const { return failure_; }
    static QStringList failureClasses();

    // What the Messaging API's quota endpoints (GET .../message/quota and
    // .../message/quota/consumption) answer: limit < 0 is no limit; a push answered 2xx
    // counts one more used. A status other than 200 answers both with that status.
    void setQuota(qint64 limit, qint64 used, int status = 200);
    qint64 quotaUsed() const { return used_; }

    // The sink's own control requests, for a sandbox whose sink runs on its own:
    //   /_sink/fail/<class>   (none: answer as before)
    //   /_sink/quota/<limit>/<used>   (limit "none": no limit)
    // They are answered 200 "ok" (400 for what is not understood) and recorded like others.

    // Which stand-in a request was meant for, by its path: line-notify, line-push,
    // line-quota, slack, control or other.
    static QString service(const Request &r);

    const QList<Request> &requests() const { return requests_; }
    void clear() { requests_.clear(); }
    // Connections accepted so far (a client that sent nothing counts too).
    int connectionCount() const { return connections_; }

signals:
    void requestReceived(const zel::test::HttpSink::Request &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // Takes one whole request off the front of buf.
    enum class Parse {
        Incomplete,
        Complete,
        Bad
    };
    Parse parse(QByteArray &buf, Request &out) const;
    void respond(QTcpSocket *socket, const Request &request);
    void control(QTcpSocket *socket, const Request &request, bool close);
    void answerFailure(QTcpSocket *socket, const Request &request, bool close);
    static void writeResponse(QTcpSocket *socket, int status, const QByteArray &contentType,
                              const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &extra,
                              bool close);

    QTcpServer *server_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QList<Request> requests_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    // What a Slack webhook answers when it posted; LINE's answers are judged by their status.
    QByteArray body_ = QByteArrayLiteral("ok");
    QByteArray contentType_ = QByteArrayLiteral("text/plain");
    QList<QPair<QByteArray, QByteArray>> answerHeaders_;
    QHash<QString, QPair<QString, int>> redirects_;
    int connections_ = 0;
    QString failure_ = QStringLiteral("none");
    qint64 limit_ = 1000, used_ = 0;
    int quotaStatus_ = 200;
    QSet<QByteArray> acceptedKeys_;  // X-Line-Retry-Key of every push LINE would have taken
};

QByteArray reasonPhrase(int status);

}  // namespace zel::test
