/*
 * Acts as a hand-written HTTP/1.1 client for the site server's tests: it opens loopback TCP
 * connections, sends request bytes exactly as given, and splits what comes back into Response
 * values. There are two ways of talking to the server. exchange, request and get open a fresh
 * connection per call, read until the server closes it, and pass the whole stream to
 * parseResponses. roundTrip and readOneResponse keep a connection open and read one response
 * bounded by Content-Length. peerClosed and stillOpen probe a connection after the server should
 * have acted, and gunzip inflates compressed bodies.
 */
#include "site_client.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace sitetest {

fs::path serverBinary()
{
    // The path is taken from the QCY_SERVER_BINARY macro, not looked up at run time.
    return QCY_SERVER_BINARY;
}

std::string readFile(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    // A missing or unreadable file inserts nothing, so the result is an empty string rather than
    // an error.
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path &p, const std::string &text)
{
    // The default open mode truncates an existing file, and a failed open goes unreported.
    std::ofstream out(p, std::ios::binary);
    out << text;
}

int connectTo(int port)
{
    // SOCK_CLOEXEC keeps test sockets out of the server child that ServerProcess forks and execs.
    // If socket fails, connect on -1 fails too, so -1 is still returned.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Without this limit, a server that never answers or never closes would block the recv loops
    // below forever; a timeout ends them like a close.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

bool sendAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a connection the server already closed into an error
        // instead of SIGPIPE, which would kill the test process. The loop covers partial writes.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string readUntilClosed(int fd)
{
    std::string all;
    char buf[16384];
    while (true) {
        // Orderly close, error and the 10 s timeout all end the loop alike, so a stalled server
        // yields whatever arrived so far.
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        all.append(buf, static_cast<size_t>(n));
    }
    return all;
}

// Splits a byte stream into consecutive responses; the body of each is
// taken by Content-Length (or, for the last, the rest), unless `noBody`.
std::vector<Response> parseResponses(const std::string &raw, bool noBody)
{
    std::vector<Response> out;
    size_t pos = 0;
    while (pos < raw.size()) {
        const size_t end = raw.find("\r\n\r\n", pos);
        // An unfinished header block ends parsing, and the trailing bytes are dropped.
        if (end == std::string::npos)
            break;
        Response r;
        std::istringstream head(raw.substr(pos, end - pos));
        std::string line;
        std::getline(head, line);
        if (line.rfind("HTTP/1.", 0) != 0)
            break;
        // The status sits at a fixed offset: in "HTTP/1.1 404 Not Found", characters 9 to 11 are
        // "404".
        r.status = std::stoi(line.substr(9, 3));
        while (std::getline(head, line)) {
            // getline splits on '\n' only, so each line still carries its '\r'.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            // Names are lower-cased so header("content-length") finds any spelling. A repeated
            // header keeps only its last value.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            // Only leading spaces go. A value of only spaces becomes empty, because erase(0, npos)
            // clears it.
            value.erase(0, value.find_first_not_of(' '));
            r.headers[name] = value;
        }
        pos = end + 4;
        if (!noBody) {
            const std::string len = r.header("content-length");
            // With 100 bytes after the header block and Content-Length 30, the body takes 30 and
            // the loop parses the next response from the remaining 70. If the length is missing,
            // the body takes the rest. If the length exceeds what arrived, the body is cut to what
            // is there.
            const size_t n = len.empty() ? raw.size() - pos : std::min<size_t>(std::stoul(len), raw.size() - pos);
            r.body = raw.substr(pos, n);
            pos += n;
        } else {
            // HEAD responses declare a Content-Length but carry no body, so the length is ignored
            // and parsing ends after this one response.
            r.body = raw.substr(pos);
            pos = raw.size();
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::string requestText(const std::string &method, const std::string &target, const std::string &body, bool close)
{
    // Host is fixed and the target goes in verbatim, so dot segments and escapes reach the server
    // untouched.
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!body.empty())
        req += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    // The default close asks the server to end the connection after replying, which exchange needs
    // because it reads until close.
    if (close)
        req += "Connection: close\r\n";
    return req + "\r\n" + body;
}

// Sends raw bytes on a fresh connection and reads until the server closes it.
std::vector<Response> exchange(int port, const std::string &bytes, bool noBody)
{
    const int fd = connectTo(port);
    if (fd < 0)
        return {};
    // The send result is ignored; whatever the server sent before closing is still parsed.
    sendAll(fd, bytes);
    const std::string raw = readUntilClosed(fd);
    close(fd);
    return parseResponses(raw, noBody);
}

Response request(int port, const std::string &method, const std::string &target, const std::string &body)
{
    auto rs = exchange(port, requestText(method, target, body), method == "HEAD");
    // Status 0 in the returned Response means nothing parseable came back.
    return rs.empty() ? Response{} : rs.front();
}

Response get(int port, const std::string &target) { return request(port, "GET", target); }

// Reads exactly one response (headers plus Content-Length bytes) from a
// connection that stays open.
std::optional<Response> readOneResponse(int fd)
{
    std::string raw;
    char buf[4096];
    while (true) {
        const size_t end = raw.find("\r\n\r\n");
        if (end != std::string::npos) {
            // Only the header block is parsed here, with noBody, so the body is not guessed from a
            // partial buffer.
            auto rs = parseResponses(raw.substr(0, end + 4), true);
            if (rs.empty())
                return std::nullopt;
            // A missing Content-Length counts as no body. With Content-Length 5 and headers ending
            // at byte 120, the loop waits for at least 125 bytes.
            const size_t want = std::stoul(rs[0].header("content-length").empty() ? "0" : rs[0].header("content-length"));
            if (raw.size() >= end + 4 + want) {
                // Bytes past this response are lost with the local buffer, so only one request may
                // be outstanding on the connection.
                rs[0].body = raw.substr(end + 4, want);
                return rs[0];
            }
        }
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        raw.append(buf, static_cast<size_t>(n));
    }
}

// What a browser sends on a kept-alive connection.
std::string browserRequest(const std::string &target, const std::vector<std::string> &extraHeaders)
{
    // Leaving out "Connection: close" lets the server keep the connection open for further
    // roundTrip calls.
    std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &h : extraHeaders)
        req += h + "\r\n";
    return req + "\r\n";
}

std::optional<std::string> gunzip(const std::string &data)
{
    z_stream zs{};
    // Adding 16 to the 15-bit window makes zlib accept only the gzip wrapper.
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc = Z_OK;
    // Each pass refills a 64 KiB output buffer. The loop stops at the stream end or at any error,
    // including running out of input early.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    }
    // Only a complete stream with no bytes left over counts; truncated or trailing data gives
    // nullopt.
    const bool whole = rc == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

// Sends one request on an open connection and reads its whole response.
std::optional<Response> roundTrip(int fd, const std::string &request)
{
    if (!sendAll(fd, request))
        return std::nullopt;
    return readOneResponse(fd);
}

bool peerClosed(int fd, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string junk;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Polling in 100 ms slices lets the deadline be checked even if the server stays silent.
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            // Any data the server still sends is read and discarded, so that a later end of stream
            // can be seen.
            const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0)
                return n == 0 || errno == ECONNRESET;
            junk.append(buf, static_cast<size_t>(n));
        }
    }
    return false;
}

bool stillOpen(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // Pending data, end of stream and errors all make poll report the socket, so unread bytes also
    // make this return false.
    return poll(&p, 1, 0) == 0;
}

void raiseOpenFileLimit()
{
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    // The soft limit is set to the smaller of the hard limit and 4096, even when it was higher.
    // Failures of either call are ignored.
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &lim);
}

// A request begun and never finished, as a stalled or hostile client leaves.
int halfSentConnection(int port)
{
    const int fd = connectTo(port);
    if (fd >= 0)
        sendAll(fd, "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */");
    return fd;
}

} // namespace sitetest
