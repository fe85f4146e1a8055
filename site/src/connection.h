// What the server keeps for each connection, shared by the file that
// accepts and watches connections and the one that answers requests.
#pragma once

#include "site_server.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qcy {

struct SiteServer::Connection {
    // A descriptor of our own for the socket, so that the watchdog can
    // shut it down without racing the library closing and reusing its own.
    int watchFd = -1;
    // Steady-clock milliseconds by which a request head must be in; 0 when
    // none is awaited (a request is being handled or answered).
    std::atomic<int64_t> headDeadline{0};
    std::string client; // for the access log
    std::string target; // as it arrived, still percent-encoded
    bool started = false;
    bool responded = false;
    size_t bodyBytes = 0;
    bool speechWaiting = false;
    std::shared_ptr<const SpokenWord> spoken;

    void beginRequest(const char *uri)
    {
        target = uri ? uri : "";
        started = responded = speechWaiting = false;
        bodyBytes = 0;
        spoken.reset();
    }
};

inline int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace qcy
