// Connection handling: accepting within the limit, the per-connection
// state, and the deadline for a request head.

#include "connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

namespace qcy {

namespace {

// Returns "-" when the library reports no peer address. Because buf starts as "-" and only
// inet_ntop overwrites it, any address family other than IPv4 or IPv6 also yields "-". The result
// is stored in Connection::client and opens each access-log line.
std::string clientAddress(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return "-";
    char buf[INET6_ADDRSTRLEN] = "-";
    const sockaddr *sa = info->client_addr;
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(sa)->sin_addr, buf, sizeof buf);
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(sa)->sin6_addr, buf, sizeof buf);
    return buf;
}

} // namespace

// Runs on its own thread, started by start(), because the daemon is started without a listening
// socket. Each accepted socket is either refused with a ready-made 503 when
// settings_.maxConnections are already open, or handed to the daemon. open_ is raised only here
// and lowered by onConnection when the library reports a close.
void SiteServer::acceptLoop()
{
    static const std::string kBody = "服务器连接已满，请稍后再试。\n";
    // A complete response whose Content-Length is kBody's byte count, so the client gets a whole
    // answer even though the socket is closed right after sending.
    static const std::string kFull = "HTTP/1.1 " + std::to_string(MHD_HTTP_SERVICE_UNAVAILABLE) + " Service Unavailable\r\n"
                                     "Content-Type: text/plain; charset=utf-8\r\n"
                                     "Content-Length: " + std::to_string(kBody.size())
        + "\r\nConnection: close\r\n\r\n" + kBody;
    // The listener was created nonblocking; clearing O_NONBLOCK lets accept4 sleep until a client
    // arrives or until stop() shuts the socket down, which makes accept4 fail and the loop notice
    // stopping_.
    const int blocking = fcntl(settings_.listenFd, F_GETFL);
    fcntl(settings_.listenFd, F_SETFL, blocking & ~O_NONBLOCK);
    while (!stopping_) {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int fd = accept4(settings_.listenFd, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_)
                break;
            // With descriptors or memory exhausted, accept4 would fail again at once; the short
            // pause keeps the loop from spinning while open connections close.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(10)); // let connections close
            continue;
        }
        if (open_.load() >= static_cast<int>(settings_.maxConnections)) {
            // Best effort: with MSG_DONTWAIT a reply that does not fit the socket buffer is
            // dropped, and MSG_NOSIGNAL keeps a peer that has already reset from raising SIGPIPE.
            [[maybe_unused]] const ssize_t n = ::send(fd, kFull.data(), kFull.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        // Headers and body leave at once, whatever the client acknowledges.
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Counted before the hand-over, so the decrement onConnection makes when this connection
        // closes can never come before it.
        ++open_;
        if (MHD_add_connection(daemon_, fd, reinterpret_cast<sockaddr *>(&addr), len) != MHD_YES)
            --open_; // the library has closed it
    }
}

// Wakes every 250 ms, or when stop() notifies, and shuts down any watched connection whose head
// deadline has passed. watchMutex_ is held during the scan, which keeps onConnection from erasing
// and deleting a Connection mid-scan; wait_for releases the lock while sleeping.
void SiteServer::watchDeadlines()
{
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!stopping_) {
        watchWake_.wait_for(lock, std::chrono::milliseconds(250));
        const int64_t now = nowMs();
        for (Connection *conn : watched_) {
            const int64_t deadline = conn->headDeadline.load();
            // Zero means no head is awaited, and resetting it makes each overdue connection be
            // shut down only once. For example, with requestSeconds 10 and a start at 5000 ms the
            // deadline is 15000, so a scan at 15100 cuts the connection; a scan can come up to 250
            // ms late.
            if (deadline != 0 && now > deadline) {
                conn->headDeadline = 0;
                // The library then reads end-of-file and closes it.
                shutdown(conn->watchFd, SHUT_RDWR);
            }
        }
    }
}

// Library callback for a connection's start and end. On start it creates the Connection, stores it
// as the socket context (which onRequestLine reads back) and watches it. On end it unwatches and
// frees the Connection.
void SiteServer::onConnection(void *cls, MHD_Connection *connection, void **socketContext,
                              MHD_ConnectionNotificationCode code)
{
    auto *self = static_cast<SiteServer *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto *conn = new Connection;
        conn->client = clientAddress(connection);
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info)
            conn->watchFd = fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
        // The first head must arrive within requestSeconds of the connection starting.
        conn->headDeadline = nowMs() + 1000 * int64_t{self->settings_.requestSeconds};
        if (conn->watchFd >= 0) {
            const std::lock_guard<std::mutex> lock(self->watchMutex_);
            self->watched_.insert(conn);
        }
        *socketContext = conn;
    } else {
        auto *conn = static_cast<Connection *>(*socketContext);
        *socketContext = nullptr;
        if (conn) {
            {
                const std::lock_guard<std::mutex> lock(self->watchMutex_);
                self->watched_.erase(conn);
            }
            if (conn->watchFd >= 0)
                close(conn->watchFd);
            delete conn;
        }
        // Runs for every close notification, whether or not a Connection was attached, matching
        // the increment acceptLoop made before MHD_add_connection.
        --self->open_;
    }
}

// onRequest sets headDeadline to 0 when a head arrives; resetting it here re-arms the watchdog
// once a request ends, so a kept-alive connection that sends nothing more is cut off
// requestSeconds later.
void SiteServer::onCompleted(void *cls, MHD_Connection *, void **state, MHD_RequestTerminationCode)
{
    // The clock for the next request head starts with this answer sent.
    auto *self = static_cast<SiteServer *>(cls);
    if (auto *conn = static_cast<Connection *>(*state))
        conn->headDeadline = nowMs() + 1000 * int64_t{self->settings_.requestSeconds};
}

// URI log callback, called as the request line is read and before onRequest. It clears the
// per-request fields of the connection's Connection and returns it; the library passes that value
// to onRequest as *state, and a null value makes onRequest refuse the request.
void *SiteServer::onRequestLine(void *, const char *uri, MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto *conn = info ? static_cast<Connection *>(info->socket_context) : nullptr;
    if (conn)
        conn->beginRequest(uri);
    return conn;
}

} // namespace qcy
