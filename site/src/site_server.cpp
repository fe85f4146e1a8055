// Answering requests: the daemon's start and stop, files from the cache
// or from disk, /speech, and the error pages.

#include "site_server.h"

#include "connection.h"
#include "error_page.h"
#include "http_headers.h"
#include "http_text.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace qcy {

namespace {

const char *header(MHD_Connection *connection, const char *name)
{
    // Returns null when the request has no such header.
    return MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
}

// The validators of the representation about to be sent against the
// request's conditions; If-None-Match, when present, decides alone.
bool notModified(MHD_Connection *connection, const std::string &etag, std::time_t modified)
{
    if (const char *inm = header(connection, "If-None-Match"))
        return etagListMatches(inm, etag);
    if (const char *ims = header(connection, "If-Modified-Since")) {
        const auto since = parseHttpDate(ims);
        // An unparsable date means the full response is sent. Equal seconds count as unchanged.
        return since && modified <= *since;
    }
    return false;
}

} // namespace

// words_ is built from data/words.json under the site root; warmCache calls its preload once the
// file walk is done.
SiteServer::SiteServer(const SiteFolder &site, Settings settings)
    : site_(site)
    , settings_(settings)
    , words_(site.root() / "data" / "words.json")
{
}

SiteServer::~SiteServer()
{
    // stop() checks each thread for joinability and checks listenFd and daemon_, so calling it
    // again after main's call only repeats the flag and the notify.
    stop();
}

// The speech worker starts first, because requests can reach serveSpeech as soon as the daemon
// runs. The daemon starts without a listening socket, and the three threads are created only if it
// started. If the daemon fails, the speech worker is stopped again.
bool SiteServer::start()
{
    speech_.start();
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME
        | MHD_USE_NO_LISTEN_SOCKET;
    if (settings_.ipv6)
        flags |= MHD_USE_IPv6;
    MHD_OptionItem options[] = {
        // The acceptor keeps the real limit. The library splits its own
        // among its threads, and any one of them may be handed them all.
        {MHD_OPTION_CONNECTION_LIMIT, (settings_.maxConnections + 16) * std::max(1u, settings_.threads), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, settings_.idleSeconds, nullptr},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&SiteServer::onRequestLine), this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&SiteServer::onConnection), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&SiteServer::onCompleted), this},
        {settings_.threads > 1 ? MHD_OPTION_THREAD_POOL_SIZE : MHD_OPTION_END, settings_.threads, nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &SiteServer::onRequest, this, MHD_OPTION_ARRAY,
                               options, MHD_OPTION_END);
    if (!daemon_) {
        speech_.stop();
        return false;
    }
    acceptor_ = std::thread(&SiteServer::acceptLoop, this);
    warmer_ = std::thread(&SiteServer::warmCache, this);
    watchdog_ = std::thread(&SiteServer::watchDeadlines, this);
    return true;
}

// Loads regular files under the site root into the cache, skipping dot-named entries and
// everything below them. It stops early when stop() sets stopping_.
void SiteServer::warmCache()
{
    // Half the cache at most, leaving room for what visitors ask for.
    const size_t budget = FileCache::Limits{}.maxBytes / 2;
    size_t taken = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(site_.root(), fs::directory_options::skip_permission_denied, ec);
    // Any iteration error ends the walk. The budget is checked before each file, so the last file
    // loaded may take the total past half.
    for (; !ec && it != fs::recursive_directory_iterator() && !stopping_ && taken < budget; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            it.disable_recursion_pending(); // never served, never kept
            continue;
        }
        // Symlinks are left to requests, which check where they lead.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        // get both loads the file and caches it; a file too large to cache comes back without a
        // file and adds nothing to taken.
        const FileCache::Result got = files_.get(it->path());
        if (got.file)
            taken += got.file->memoryBytes();
    }
    if (!stopping_)
        words_.preload();
}

void SiteServer::stop()
{
    {
        // stopping_ is set under the watchdog's mutex, so the watchdog cannot check the flag, miss
        // the notify below, and then sleep a full wait.
        const std::lock_guard<std::mutex> lock(watchMutex_);
        stopping_ = true;
    }
    watchWake_.notify_all();
    // The watchdog and the warmer are joined first; neither blocks for long once stopping_ is set.
    if (watchdog_.joinable())
        watchdog_.join();
    if (warmer_.joinable())
        warmer_.join();
    if (acceptor_.joinable()) {
        // Wakes the blocking accept().
        shutdown(settings_.listenFd, SHUT_RDWR);
        acceptor_.join();
    }
    if (settings_.listenFd >= 0) {
        close(settings_.listenFd);
        // Reset to -1 so a second stop(), such as the destructor's after main's call, does not
        // close the descriptor again.
        settings_.listenFd = -1;
    }
    // The speech worker resumes connections it holds; it must be gone
    // before the daemon frees them.
    speech_.stop();
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

// The library calls this several times per request: once when the head is in, once per body chunk
// with *uploadSize above 0, and once more with nothing left to upload. It is also called again
// after a suspended connection resumes. The Connection flags tell the calls apart.
MHD_Result SiteServer::onRequest(void *cls, MHD_Connection *connection, const char *, const char *method,
                                 const char *, const char *, size_t *uploadSize, void **state)
{
    auto *self = static_cast<SiteServer *>(cls);
    auto *conn = static_cast<Connection *>(*state);
    // Null when onRequestLine had no Connection to return; MHD_NO makes the library close the
    // connection.
    if (!conn)
        return MHD_NO;
    const std::string verb = method ? method : "";

    // This is the call that follows the speech worker's resume.
    if (conn->speechWaiting)
        return self->finishSpeech(*conn, connection, verb);
    if (!conn->started) {
        conn->headDeadline = 0; // the head is in
        // Answered on the next call, once the whole request (body and all)
        // is in: a response queued earlier makes the library close the
        // connection, as it could not tell where the next request starts.
        conn->started = true;
        return MHD_YES;
    }
    // Body bytes are counted and thrown away; zeroing *uploadSize tells the library the chunk was
    // consumed.
    if (*uploadSize > 0) {
        conn->bodyBytes += *uploadSize;
        *uploadSize = 0;
        // The 413 is queued only once; later chunks are still counted and discarded, but responded
        // blocks any second response.
        if (conn->bodyBytes > kMaxBody && !conn->responded)
            return self->sendError(*conn, connection, verb, MHD_HTTP_CONTENT_TOO_LARGE);
        return MHD_YES;
    }
    // The final call of a request that was already answered, here or through a 413, needs nothing
    // more.
    if (conn->responded)
        return MHD_YES;
    return self->respond(*conn, connection, verb);
}

MHD_Result SiteServer::respond(Connection &conn, MHD_Connection *connection, const std::string &method)
{
    if (method != "GET" && method != "HEAD")
        return sendError(conn, connection, method, MHD_HTTP_METHOD_NOT_ALLOWED);
    // The query and fragment are cut off first, so "/speech?w=cat" is routed to serveSpeech.
    const std::string path = conn.target.substr(0, conn.target.find_first_of("?#"));
    if (path == "/speech")
        return serveSpeech(conn, connection, method);

    const Lookup found = site_.lookup(conn.target);
    switch (found.kind) {
    case Lookup::Kind::Redirect: {
        // An empty body from a static buffer; MHD_RESPMEM_PERSISTENT tells the library not to copy
        // or free it.
        MHD_Response *r = MHD_create_response_from_buffer(0, const_cast<char *>(""), MHD_RESPMEM_PERSISTENT);
        addCommonHeaders(r);
        MHD_add_response_header(r, "Location", found.location.c_str());
        const MHD_Result ok = send(conn, connection, method, MHD_HTTP_MOVED_PERMANENTLY, r, 0);
        // MHD_queue_response keeps its own reference, so destroying the response here does not
        // cancel sending it.
        MHD_destroy_response(r);
        return ok;
    }
    case Lookup::Kind::File:
        return serveFile(conn, connection, method, found.file);
    case Lookup::Kind::NotFound:
        break;
    }
    return sendError(conn, connection, method, MHD_HTTP_NOT_FOUND);
}

MHD_Result SiteServer::serveFile(Connection &conn, MHD_Connection *connection, const std::string &method,
                                 const fs::path &file)
{
    const FileCache::Result got = files_.get(file);
    if (got.status == FileCache::Status::TooLarge)
        return serveLargeFile(conn, connection, method, file);
    if (got.status != FileCache::Status::Cached)
        return sendError(conn, connection, method, MHD_HTTP_NOT_FOUND);

    const CachedFile::Variant *variant = &got.file->plain();
    // A gzip variant is used only when the cache built one and the client accepts gzip. Each
    // variant has its own ETag, so a 304 matches the encoding the client holds.
    if (const CachedFile::Variant *gz = got.file->gzip()) {
        const char *accept = header(connection, "Accept-Encoding");
        if (accept && acceptsGzip(accept))
            variant = gz;
    }
    if (notModified(connection, variant->etag, got.file->modified()))
        return send(conn, connection, method, MHD_HTTP_NOT_MODIFIED, variant->notModified, 0);
    return send(conn, connection, method, MHD_HTTP_OK, variant->full, variant->size);
}

// Too big to keep in memory: straight from disk, validated by its stamp.
MHD_Result SiteServer::serveLargeFile(Connection &conn, MHD_Connection *connection, const std::string &method,
                                      const fs::path &file)
{
    // O_NOFOLLOW makes a final symlink component fail to open, which is answered with 404. The
    // fstat check turns away anything that is not a regular file.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        return sendError(conn, connection, method, MHD_HTTP_NOT_FOUND);
    }
    char etag[64];
    // The ETag is built from size, modification seconds and nanoseconds in hex. For example, 255
    // bytes at second 16, nanosecond 10 gives "ff-10.a" in quotes, so any change of size or
    // timestamp changes it.
    std::snprintf(etag, sizeof etag, "\"%llx-%llx.%lx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    const bool unchanged = notModified(connection, etag, st.st_mtim.tv_sec);
    MHD_Response *r = unchanged
        ? MHD_create_response_from_buffer(0, const_cast<char *>(""), MHD_RESPMEM_PERSISTENT)
        : MHD_create_response_from_fd(static_cast<size_t>(st.st_size), fd);
    if (unchanged)
        close(fd);
    addCommonHeaders(r);
    MHD_add_response_header(r, "Cache-Control", "no-cache");
    MHD_add_response_header(r, "ETag", etag);
    MHD_add_response_header(r, "Last-Modified", formatHttpDate(st.st_mtim.tv_sec).c_str());
    if (!unchanged)
        MHD_add_response_header(r, "Content-Type", contentTypeFor(file).c_str());
    const MHD_Result ok = send(conn, connection, method, unchanged ? MHD_HTTP_NOT_MODIFIED : MHD_HTTP_OK, r,
                               unchanged ? 0 : static_cast<size_t>(st.st_size));
    MHD_destroy_response(r);
    return ok;
}

MHD_Result SiteServer::serveSpeech(Connection &conn, MHD_Connection *connection, const std::string &method)
{
    const auto word = queryParameter(conn.target, "w");
    // A w that is missing, repeated, badly encoded or not word-shaped gives 400; a well-formed
    // word the site does not list gives 404.
    if (!word || !looksLikeAWord(*word))
        return sendError(conn, connection, method, MHD_HTTP_BAD_REQUEST);
    if (!words_.contains(*word))
        return sendError(conn, connection, method, MHD_HTTP_NOT_FOUND);

    // The callbacks hold the Connection and the library connection by pointer. The first suspends
    // the connection and marks it waiting. The second stores the result and resumes the
    // connection, which makes the library call onRequest again, where finishSpeech answers.
    Connection *waiting = &conn;
    std::shared_ptr<const SpokenWord> spoken;
    const auto outcome = speech_.request(
        *word, spoken,
        [connection, waiting] {
            MHD_suspend_connection(connection);
            waiting->speechWaiting = true;
        },
        [connection, waiting](std::shared_ptr<const SpokenWord> result) {
            waiting->spoken = std::move(result);
            MHD_resume_connection(connection);
        });
    switch (outcome) {
    case SpeechService::Outcome::Ready:
        // The spoken result was available at once and was put into spoken; nothing is suspended.
        return send(conn, connection, method, MHD_HTTP_OK, spoken->response(), spoken->size());
    case SpeechService::Outcome::Queued:
        // Nothing is queued: the connection is suspended until the second callback resumes it.
        return MHD_YES;
    case SpeechService::Outcome::Busy:
    case SpeechService::Outcome::Unavailable:
        break;
    }
    return sendError(conn, connection, method, MHD_HTTP_SERVICE_UNAVAILABLE);
}

MHD_Result SiteServer::finishSpeech(Connection &conn, MHD_Connection *connection, const std::string &method)
{
    conn.speechWaiting = false;
    // A resume without a result is answered with 503.
    if (!conn.spoken)
        return sendError(conn, connection, method, MHD_HTTP_SERVICE_UNAVAILABLE);
    // Moved out so the Connection stops holding the result once it has been queued.
    const auto spoken = std::move(conn.spoken);
    return send(conn, connection, method, MHD_HTTP_OK, spoken->response(), spoken->size());
}

MHD_Result SiteServer::sendError(Connection &conn, MHD_Connection *connection, const std::string &method, int status)
{
    const std::string page = errorPage(status, conn.target);
    // page is a local string, so MHD_RESPMEM_MUST_COPY makes the library keep its own copy.
    MHD_Response *r = MHD_create_response_from_buffer(page.size(), const_cast<char *>(page.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    addCommonHeaders(r);
    MHD_add_response_header(r, "Content-Type", "text/html; charset=utf-8");
    MHD_add_response_header(r, "Cache-Control", "no-cache");
    if (status == MHD_HTTP_METHOD_NOT_ALLOWED)
        MHD_add_response_header(r, "Allow", "GET, HEAD");
    const MHD_Result ok = send(conn, connection, method, status, r, page.size());
    MHD_destroy_response(r);
    return ok;
}

MHD_Result SiteServer::send(Connection &conn, MHD_Connection *connection, const std::string &method, int status,
                            MHD_Response *response, size_t bodyBytes)
{
    // Set before queueing, so onRequest queues nothing else for this request.
    conn.responded = true;
    // One write per line: lines of parallel requests never interleave.
    const std::string line = conn.client + " " + (method.empty() ? "-" : printable(method)) + " "
        + printable(conn.target) + " " + std::to_string(status) + " "
        + std::to_string(method == "HEAD" ? 0 : bodyBytes) + "\n";
    // The log goes to stderr and a failed write is ignored; answering the request does not depend
    // on it.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    return MHD_queue_response(connection, static_cast<unsigned>(status), response);
}

} // namespace qcy
