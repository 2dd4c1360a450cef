#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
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
        QByteArray body;    // chunked bodies already joined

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
    enum class Parse { Incomplete, Complete, Bad };
    Parse parse(QByteArray &buf, Request &out) const;
    void respond(QTcpSocket *socket, const Request &request);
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
};

QByteArray reasonPhrase(int status);

} // namespace zel::test
