/*
 * Serves scripted HTTP answers on loopback and keeps a copy of each request it parses. Bytes
 * gather in a per-socket buffer; onReadyRead lets parse cut whole requests off its front, stores
 * and signals each one, then hands it to respond. That function tries control paths, quota reads,
 * the chosen failure, known retry keys and redirects in this order before it falls back to the
 * normal answer. Counters and accepted keys are shared by all connections, so a retry on a new
 * socket is still recognised. Everything runs from socket signals on one event loop, without
 * locks.
 */
#include "http_sink/HttpSink.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace zel::test {

namespace {
// Applied in parse only while the blank line ending the head has not arrived; a longer unfinished
// head is refused instead of buffered further.
constexpr qsizetype maxHead = 64 * 1024;
// Limits a declared Content-Length and also the running sum of chunks, so many small chunks cannot
// pass it together.
constexpr qsizetype maxBody = 16 * 1024 * 1024;

bool isTokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
}

// Unlisted codes such as 304 get the neutral word "Status", which keeps the status line well
// formed for whatever number setAnswer was given.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Drops the query, so "/a?b=1" gives "/a"; service and the redirect lookup depend on this to match
// whatever the query holds.
QByteArray HttpSink::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

// Returns an empty array both for a missing header and for one with an empty value; hasHeader
// tells the two apart.
QByteArray HttpSink::Request::header(const QByteArray &name) const
{
    QByteArrayList values;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            values << h.second;
    return values.join(", ");
}

bool HttpSink::Request::hasHeader(const QByteArray &name) const { return headerCount(name) > 0; }

int HttpSink::Request::headerCount(const QByteArray &name) const
{
    int n = 0;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

HttpSink::HttpSink(quint16 port, QObject *parent) : QObject(parent), server_(new QTcpServer(this))
{
    // If this throws, server_ is still freed, because it is already a child of the QObject base,
    // which is fully built by then.
    if (!server_->listen(QHostAddress::LocalHost, port))
        throw std::runtime_error("HttpSink cannot listen: " + server_->errorString().toStdString());
    connect(server_, &QTcpServer::newConnection, this, &HttpSink::onNewConnection);
}

HttpSink::~HttpSink()
{
    // Held connections end here; their sockets must not call back into a dying sink.
    const auto sockets = buffers_.keys();
    // The sockets are children of server_, which the QObject base deletes only after buffers_ is
    // gone. Without disconnect, abort or that later deletion could run the disconnected handler on
    // a destroyed hash.
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        s->abort();
    }
    server_->close();
}

// Gives the port really bound, which matters when 0 was asked for.
quint16 HttpSink::port() const { return server_->serverPort(); }

QUrl HttpSink::url(const QString &path) const
{
    // The path follows the port directly, so it must start with '/'. It is filled in last, so an
    // escape in it such as %20 is not taken for a placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path), QUrl::StrictMode);
}

void HttpSink::setAnswer(int status, const QByteArray &body, const QByteArray &contentType)
{
    status_ = status;
    body_ = body;
    contentType_ = contentType;
}

// The key is compared with the path without its query, so a fromPath containing '?' never matches.
// A second call for the same path replaces the first.
void HttpSink::redirect(const QString &fromPath, const QString &to, int status)
{
    redirects_.insert(fromPath, {to, status});
}

void HttpSink::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *s = server_->nextPendingConnection()) {
        ++connections_;
        // The entry must exist before data is handled: onReadyRead ignores sockets that have none.
        buffers_.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        // This can run in the middle of respond, when an answer closes the socket. deleteLater
        // keeps the object valid for the code still using it further up the stack.
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            buffers_.remove(s);
            s->deleteLater();
        });
    }
}

void HttpSink::onReadyRead(QTcpSocket *socket)
{
    auto it = buffers_.find(socket);
    if (it == buffers_.end())
        return;
    it->append(socket->readAll());
    // One read may bring half a request or several at once, so parsing repeats until the buffer
    // holds no whole request.
    for (;;) {
        Request r;
        const Parse result = parse(*it, r);
        if (result == Parse::Incomplete)
            return;
        if (result == Parse::Bad) {
            // A TLS hello or other non-HTTP bytes: answer in clear text and hang up,
            // unless told to hold every connection.
            if (mode_ == Mode::Hold)
                return;
            // Cleared before writing, since closing may remove the entry and leave the iterator
            // dangling.
            it->clear();
            writeResponse(socket, 400, "text/plain", "bad request", {}, true);
            return;
        }
        // Recorded before any answer, so held, failed and timed-out requests are in the list too.
        requests_ << r;
        emit requestReceived(r);
        // Control requests are held as well: they are recorded but not carried out, so this mode
        // can only be left through setMode.
        if (mode_ == Mode::Hold)
            return;
        respond(socket, r);
        // respond may have aborted or begun closing the socket; further requests already in the
        // buffer are then dropped.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        // The handlers run by the signal or by respond may have changed the hash, so the old
        // iterator cannot be reused.
        it = buffers_.find(socket);
        if (it == buffers_.end())
            return;
    }
}

// Changes buf and out only on Complete. On Incomplete the partly joined body is thrown away and
// the next read starts again from the front of the buffer.
HttpSink::Parse HttpSink::parse(QByteArray &buf, Request &out) const
{
    // The method must be a token: anything else at the start (a TLS record, say)
    // is refused at once instead of waiting for a blank line that never comes.
    for (qsizetype i = 0; i < buf.size(); ++i) {
        if (buf[i] == ' ') {
            if (i == 0)
                return Parse::Bad;
            break;
        }
        // Index 32 is the last allowed, so a method has at most 33 characters. A shorter run
        // without a space passes and waits for more bytes.
        if (!isTokenChar(buf[i]) || i > 32)
            return Parse::Bad;
    }
    const qsizetype headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buf.size() > maxHead ? Parse::Bad : Parse::Incomplete;

    // Splitting at '\n' leaves a '\r' on each line but the last, whose line end belongs to the
    // separator at headEnd; hence the conditional chop below.
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return Parse::Bad;
    Request r;
    r.method = requestLine[0];
    r.target = requestLine[1];
    r.version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line[0] == ' ' || line[0] == '\t')
            return Parse::Bad;  // folded header lines are not accepted
        const qsizetype colon = line.indexOf(':');
        // Refuses both a line without a colon (-1) and an empty name (0).
        if (colon <= 0)
            return Parse::Bad;
        r.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    qsizetype pos = headEnd + 4;
    // Chunked framing wins when Content-Length is sent too. For "5\r\nhello\r\n0\r\n\r\n", counted
    // from the body start, the data begins at 3, the next size line at 10 and the trailer at 13;
    // the request ends at 15.
    if (r.header("Transfer-Encoding").toLower().contains("chunked")) {
        for (;;) {
            const qsizetype eol = buf.indexOf("\r\n", pos);
            if (eol < 0)
                return Parse::Incomplete;
            QByteArray sizeText = buf.mid(pos, eol - pos);
            // Chunk extensions after ';' are ignored.
            if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
                sizeText.truncate(semi);
            bool ok = false;
            const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || r.body.size() + size > maxBody)
                return Parse::Bad;
            pos = eol + 2;
            if (size == 0) {
                // Trailer lines up to an empty one.
                for (;;) {
                    // Trailer lines are skipped, not added to the headers.
                    const qsizetype end = buf.indexOf("\r\n", pos);
                    if (end < 0)
                        return Parse::Incomplete;
                    const bool last = end == pos;
                    pos = end + 2;
                    if (last)
                        break;
                }
                break;
            }
            // The extra 2 is the line end after the chunk data, which must have arrived before the
            // chunk is taken.
            if (buf.size() < pos + size + 2)
                return Parse::Incomplete;
            r.body += buf.mid(pos, size);
            pos += size + 2;
        }
    } else if (r.hasHeader("Content-Length")) {
        bool ok = false;
        // Repeated headers arrive joined, so "5, 5" is not a number and the request is refused.
        const qlonglong length = r.header("Content-Length").toLongLong(&ok);
        if (!ok || length < 0 || length > maxBody)
            return Parse::Bad;
        if (buf.size() < pos + length)
            return Parse::Incomplete;
        r.body = buf.mid(pos, length);
        pos += length;
    }
    // Removes just this request and leaves a pipelined successor at the front. With neither length
    // header the body is empty and the following bytes count as the next request.
    buf.remove(0, pos);
    out = r;
    return Parse::Complete;
}

// The first match wins, and the suffix tests accept any prefix: "/v2/bot/message/push" is
// line-push. A path such as "/services/api/notify" therefore counts as line-notify, not slack.
QString HttpSink::service(const Request &r)
{
    const QByteArray path = r.path();
    if (path.startsWith("/_sink/"))
        return QStringLiteral("control");
    if (path.endsWith("/api/notify"))
        return QStringLiteral("line-notify");
    if (path.endsWith("/message/push"))
        return QStringLiteral("line-push");
    if (path.endsWith("/message/quota") || path.endsWith("/message/quota/consumption"))
        return QStringLiteral("line-quota");
    if (path.contains("/slack/") || path.contains("/services/"))
        return QStringLiteral("slack");
    return QStringLiteral("other");
}

// Each name except "none" needs a branch in answerFailure; one without it would leave the client
// waiting, as "timeout" does.
QStringList HttpSink::failureClasses()
{
    return {QStringLiteral("none"), QStringLiteral("401"), QStringLiteral("403"), QStringLiteral("404"),
            QStringLiteral("410"), QStringLiteral("redirect"), QStringLiteral("429"), QStringLiteral("quota"),
            QStringLiteral("500"), QStringLiteral("503"), QStringLiteral("timeout"), QStringLiteral("close")};
}

// An unknown name leaves the current failure in force.
bool HttpSink::setFailure(const QString &failure)
{
    if (!failureClasses().contains(failure))
        return false;
    failure_ = failure;
    return true;
}

// The limit is only reported, not enforced: pushes beyond it are still answered normally unless
// the failure "quota" is set.
void HttpSink::setQuota(qint64 limit, qint64 used, int status)
{
    limit_ = limit;
    used_ = used;
    quotaStatus_ = status;
}

void HttpSink::control(QTcpSocket *socket, const Request &r, bool close)
{
    // "/_sink/quota/none/5" becomes "quota", "none", "5" and sets limit -1 and used 5.
    const QList<QByteArray> parts = r.path().mid(int(qstrlen("/_sink/"))).split('/');
    bool ok = false;
    if (parts.size() == 2 && parts[0] == "fail") {
        ok = setFailure(QString::fromUtf8(parts[1]));
    } else if (parts.size() == 3 && parts[0] == "quota") {
        // limitOk starts true only for "none"; otherwise the number conversion decides it.
        bool limitOk = parts[1] == "none", usedOk = false;
        const qint64 limit = limitOk ? -1 : parts[1].toLongLong(&limitOk);
        const qint64 used = parts[2].toLongLong(&usedOk);
        ok = limitOk && usedOk && used >= 0;
        // Both numbers must be valid before either is stored. The default argument also puts the
        // quota status back to 200.
        if (ok)
            setQuota(limit, used);
    }
    writeResponse(socket, ok ? 200 : 400, "text/plain", ok ? "ok" : "unknown control request", {}, close);
}

void HttpSink::answerFailure(QTcpSocket *socket, const Request &r, bool close)
{
    const bool slack = service(r) == u"slack";
    // Each service in its own words: LINE a JSON message, Slack a word.
    const auto answer = [&](int status, const char *lineText, const char *slackWord,
                            const QList<QPair<QByteArray, QByteArray>> &extra = {}) {
        // lineText is pasted in without escaping, so it must hold no quotes or backslashes.
        const QByteArray body = slack ? QByteArray(slackWord)
                                      : "{\"message\":\"" + QByteArray(lineText) + "\"}";
        writeResponse(socket, status, slack ? "text/plain" : "application/json", body, extra, close);
    };
    if (failure_ == u"401")
        answer(401, "Authentication failed due to the following reason: invalid token.", "invalid_token");
    else if (failure_ == u"403")
        answer(403, "Access to this API is not available for your account", "action_prohibited");
    else if (failure_ == u"404")
        answer(404, "Not found", "no_service");
    else if (failure_ == u"410")
        answer(410, "Gone", "channel_is_archived");
    else if (failure_ == u"redirect")
        writeResponse(socket, 302, "text/plain", {}, {{"Location", "http://elsewhere.invalid/moved"}}, close);
    else if (failure_ == u"429")
        answer(429, "The API rate limit has been exceeded. Try again later.", "rate_limited", {{"Retry-After", "60"}});
    else if (failure_ == u"quota")
        answer(429, "You have reached your monthly limit.", "rate_limited");
    else if (failure_ == u"500")
        answer(500, "Internal server error", "internal_error");
    else if (failure_ == u"503")
        answer(503, "Service unavailable", "service_unavailable");
    else if (failure_ == u"close")
        socket->abort();
    else if (failure_ == u"timeout" && service(r) == u"line-push")
        // It got there; only the answer is lost.
        acceptedKeys_.insert(r.header("X-Line-Retry-Key"));
}

void HttpSink::respond(QTcpSocket *socket, const Request &r)
{
    const QByteArray connection = r.header("Connection").toLower();
    // HTTP/1.1 connections stay open unless the client says close; HTTP/1.0 ones close unless it
    // says keep-alive.
    const bool close = connection.contains("close") || (r.version == "HTTP/1.0" && !connection.contains("keep-alive"));
    const QString kind = service(r);
    // Comes before the failure check, so a failing sink can still be switched back by request.
    if (kind == u"control") {
        control(socket, r, close);
        return;
    }
    if (kind == u"line-quota") {
        const QByteArray body = r.path().endsWith("/consumption")
                                    ? "{\"totalUsage\":" + QByteArray::number(used_) + '}'
                                : limit_ < 0 ? QByteArray("{\"type\":\"none\"}")
                                             : "{\"type\":\"limited\",\"value\":" + QByteArray::number(limit_) + '}';
        writeResponse(socket, quotaStatus_, "application/json", quotaStatus_ == 200 ? body : "{\"message\":\"error\"}",
                      {}, close);
        return;
    }
    if (failure_ != u"none") {
        answerFailure(socket, r, close);
        return;
    }
    const QByteArray key = r.header("X-Line-Retry-Key");
    // A repeated key is neither counted nor redirected. Key "abcd1234-5678" is answered with the
    // id "sink-abcd1234".
    if (kind == u"line-push" && !key.isEmpty() && acceptedKeys_.contains(key)) {
        writeResponse(socket, 409, "application/json", "{\"message\":\"The retry key is already accepted\"}",
                      {{"x-line-accepted-request-id", "sink-" + key.left(8)}}, close);
        return;
    }
    // A redirected push is not counted and its key not stored, so the client can repeat it at the
    // new address with the same key.
    const auto rule = redirects_.constFind(QString::fromUtf8(r.path()));
    if (rule != redirects_.constEnd()) {
        const QUrl to = rule->first.startsWith(u'/') ? url(rule->first) : QUrl(rule->first);
        writeResponse(socket, rule->second, "text/plain", {}, {{"Location", to.toEncoded()}}, close);
        return;
    }
    writeResponse(socket, status_, contentType_, body_, answerHeaders_, close);
    // Only a 2xx answer uses up quota and the key; after a 500 from setAnswer the same key may be
    // sent again.
    if (kind == u"line-push" && status_ >= 200 && status_ < 300) {
        ++used_;
        if (!key.isEmpty())
            acceptedKeys_.insert(key);
    }
}

void HttpSink::writeResponse(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
                             const QList<QPair<QByteArray, QByteArray>> &extra, bool close)
{
    // These statuses carry no body in HTTP; sending one on a kept connection would be read as the
    // start of the next response.
    const bool noBody = status == 204 || status == 304;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &h : extra)
        out += h.first + ": " + h.second + "\r\n";
    if (!noBody) {
        out += "Content-Type: " + contentType + "\r\n";
        // On a connection that stays open, this length is how the client finds the end of the
        // body.
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (!noBody)
        out += body;
    socket->write(out);
    if (close)
        socket->disconnectFromHost();  // after the pending bytes are written
}

}  // namespace zel::test
