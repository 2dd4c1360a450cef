#pragma once
#include "data/DbConnection.h"
#include "data/Work.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zel {

// The data module's connections by what they reach.
enum class ConnectionId {
    Zel,
    Dovel,
    Tarnbeck,
    KR
};
constexpr int connectionCount = 4;
// The settings of every connection as the window thread had them when it made a request.
using ConnectionSet = std::array<ConnectionSettings, connectionCount>;

class Worker;

// The connections of one worker thread: its own, opened on first use from the settings
// of the request it runs (a Qt SQL connection belongs to the thread that opened it).
class WorkConnections {
public:
    explicit WorkConnections(const QString &worker);
    ~WorkConnections();
    WorkConnections(const WorkConnections &) = delete;
    WorkConnections &operator=(const WorkConnections &) = delete;

    DbConnection &operator[](ConnectionId id);
    // A request's settings; a connection whose settings changed reopens on its next use.
    void apply(const ConnectionSet &settings);
    const ConnectionSet &settings() const { return settings_; }

    // Threads beside this one, each with connections of its own from the same settings, for
    // the parts of a split search: made on first use and kept, their connections open, as
    // this thread's own are.
    Worker &side(int i);

private:
    QString worker_;
    ConnectionSet settings_;
    std::array<std::unique_ptr<DbConnection>, connectionCount> connections_;
    std::vector<std::unique_ptr<Worker>> side_;  // ended before the connections above
};

// One thread that runs requests in the order they came, each under its ticket. A request
// cancelled before its turn never starts.
class Worker {
public:
    using Job = std::function<void(WorkConnections &)>;

    explicit Worker(const QString &name);
    ~Worker();  // stop()
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    const QString &name() const { return name_; }
    void post(WorkTicketPtr ticket, const ConnectionSet &settings, Job job);
    // Waits up to `bound` until what was posted has run; false when some is left.
    bool finish(std::chrono::milliseconds bound);
    // Cancels what waits and what runs, and ends the thread once the running job is over.
    void stop();

private:
    struct Request {
        WorkTicketPtr ticket;
        ConnectionSet settings;
        Job job;
    };
    void run();

    QString name_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    WorkTicketPtr running_;
    bool stopping_ = false;
    bool ended_ = false;  // run() has returned
    std::condition_variable endedSignal_;
    std::condition_variable idleSignal_;  // a job has ended
    std::thread thread_;
};

// One worker per connection the requests are made for.
class Workers {
public:
    Workers();
    Worker &operator[](ConnectionId id) { return *workers_[size_t(id)]; }
    // For side records (the notice log): what it waits for holds no window and no other work.
    Worker &records() { return *records_; }
    void stop();

private:
    std::array<std::unique_ptr<Worker>, connectionCount> workers_;
    std::unique_ptr<Worker> records_;
};

// Where a window's requests go: the workers, and the connections' settings as the window
// thread has them when it makes a request.
struct WorkSource {
    Workers *workers = nullptr;
    std::function<ConnectionSet()> settings;
};

}  // namespace zel
