#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace zel::test {

// A loopback TCP relay between a client and a server that can slow, stall or cut the link.
// It runs on its own thread: the program's database calls block the thread that makes them,
// so the relay cannot live in the caller's event loop.
class FaultProxy {
public:
    FaultProxy(const QString &targetHost, quint16 targetPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    // The port it listens on, on 127.0.0.1.
    quint16 port() const;
    // Each chunk read from one side reaches the other side no earlier than msEachWay later.
    void setDelay(int msEachWay);
    // Accepts connections and forwards nothing either way; the data waits, nothing is lost.
    void setStalled(bool stalled);
    // Resets each current and new connection once it has forwarded this many bytes (-1 = off).
    void cutAfter(qint64 bytes);
    // Resets every current connection now.
    void cutAll();
    // How often a client spoke after its server had (or first), over every connection: the
    // round trips the clients waited for (a request that needs no answer counts with the next).
    qint64 turns() const;

    // What the next statement whose text matches a pattern loses.
    enum class Lost {
        Answer,                 // it reaches the server, which runs it; its answer is dropped and the link reset
        Statement,              // the link is reset before it reaches the server
        AnswerThenUnreachable,  // as Answer, and from then on new connections are refused (setRefusing)
        Late,                   // it reaches the server later (delayAt)
    };
    // Watches the MySQL protocol's commands for the next statement whose text matches
    // `pattern` (an ECMAScript regular expression, without regard to case, searched in the
    // text): sent as text (COM_QUERY) or prepared (COM_STMT_PREPARE, then the answer to its
    // COM_STMT_EXECUTE). Once only; an empty pattern disarms it.
    // meanwhile (Answer only) runs on the relay's thread once the server has answered and
    // before the client's link is reset: another program at work before the client looks again.
    void loseAt(const QString &pattern, Lost what = Lost::Answer, std::function<void()> meanwhile = {});
    // The next statement whose text matches `pattern` (as loseAt) reaches the server ms later,
    // and what follows it on its link waits behind it. A client that gives up meanwhile does
    // not take the statement back: it is passed on all the same, unless the server has ended
    // the session first.
    void delayAt(const QString &pattern, int ms);
    // Whether a delayed statement has been passed on to the server, or dropped with its link.
    bool delayDone() const;
    // Whether the armed statement has been met since loseAt.
    bool lostDone() const;
    // New connections see a server that offers no TLS (the greeting's CLIENT_SSL cleared): a
    // plain server, or a link whose TLS offer someone strips.
    void setHidingTls(bool hiding);
    // Resets each new connection at once: a server that cannot be reached (current links go on).
    void setRefusing(bool refusing);

private:
    struct State;
    std::unique_ptr<State> d;
};

}  // namespace zel::test
