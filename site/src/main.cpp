// qingchuanye-site: serves the local learning site to the desktop program.

#include "site_files.h"

#include "site_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char *kProgram = "qingchuanye-site";
constexpr int kDefaultPort = 8470;
constexpr const char *kDefaultBind = "127.0.0.1";
// One epoll thread per core serves any number of connections; idle or
// slow ones cost memory, not a thread. The limits are in site/README.md.
constexpr unsigned kMaxThreads = 4;
// Used by acceptLoop as the real limit on open connections, and by main to size the descriptor
// limit.
constexpr unsigned kMaxConnections = 512;
// main uses this for both the library's idle timeout and the watchdog's head deadline.
constexpr unsigned kIdleSeconds = 10;

void printUsage(FILE *out)
{
    std::fprintf(out,
                 "Usage: %s [--port N] [--bind ADDR] [--root DIR]\n"
                 "Serves the 晴川叶 learning site.\n"
                 "\n"
                 "  --port N     TCP port (default %d; 0 picks a free port)\n"
                 "  --bind ADDR  address to listen on (default %s)\n"
                 "  --root DIR   site folder (default: the installed or source copy)\n"
                 "  --help       show this help\n"
                 "\n"
                 "Prints \"listening on http://ADDR:PORT/\" once ready; stops on SIGINT or SIGTERM.\n",
                 kProgram, kDefaultPort, kDefaultBind);
}

// root stays empty unless --root is given, in which case main searches the default locations
// instead.
struct Options {
    int port = kDefaultPort;
    std::string bind = kDefaultBind;
    std::optional<fs::path> root;
};

// Exits with 2 for command-line mistakes, distinct from the 1 that main returns for failures at
// run time.
[[noreturn]] void usageError(const std::string &message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, message.c_str(), kProgram);
    std::exit(2);
}

std::optional<int> parsePort(const std::string &s)
{
    // Five digits at most and digits only, so v reaches at most 99999 and cannot overflow before
    // the range check. Signs and spaces are rejected, "65536" fails the check, and "0" is accepted
    // to ask for a free port.
    if (s.empty() || s.size() > 5)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 65535)
        return std::nullopt;
    return v;
}

// Accepts both "--opt value" and "--opt=value", and a repeated option overrides the earlier one.
// Only arguments starting with "--" are split at '=', so "-h=x" is an unknown option. The next
// argument is taken as the value even if it looks like an option: "--port --bind" fails as a bad
// port.
Options parseOptions(int argc, char **argv)
{
    Options opts;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            const size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        if (arg == "--help" || arg == "-h") {
            if (hasValue)
                usageError("--help takes no value");
            printUsage(stdout);
            std::exit(0);
        }
        if (arg != "--port" && arg != "--bind" && arg != "--root")
            usageError("unknown option '" + std::string(argv[i]) + "'");
        if (!hasValue) {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            value = argv[++i];
        }
        if (arg == "--port") {
            const auto port = parsePort(value);
            if (!port)
                usageError("--port wants a number from 0 to 65535, got '" + value + "'");
            opts.port = *port;
        } else if (arg == "--bind") {
            if (value.empty())
                usageError("--bind needs an address");
            opts.bind = value;
        } else {
            if (value.empty())
                usageError("--root needs a folder");
            opts.root = fs::path(value);
        }
    }
    return opts;
}

fs::path executableDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the search starts from the working directory instead.
    return ec ? fs::current_path() : exe.parent_path();
}

// The installed layout (<prefix>/bin beside <prefix>/share/qingchuanye/www)
// first; then, in a build tree (recognised by CMake's cache one folder up),
// the www link the build puts beside the binary. Both relative to the
// binary, so an installed copy never reaches into the tree it was built in.
std::optional<fs::path> findDefaultRoot(std::vector<fs::path> &tried)
{
    const fs::path dir = executableDir();
    // tried is both the search order and the list main prints when nothing is found, so it is
    // filled before any check.
    tried = {dir / QCY_INSTALLED_ROOT_FROM_BINDIR};
    std::error_code ec;
    if (fs::exists(dir.parent_path() / "CMakeCache.txt", ec))
        tried.push_back(dir / "www");
    for (const auto &candidate : tried) {
        // The first candidate that is a directory wins; an error while checking counts as not
        // found.
        if (fs::is_directory(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

// fd stays -1 on failure, with error giving the reason; error is cleared on success.
struct Listener {
    int fd = -1;
    int port = 0;
    bool ipv6 = false;
    std::string error;
};

// The listening socket is ours, not the library's: a taken port must fail
// (no SO_REUSEPORT sharing), with the reason, and port 0 must tell which
// port it got.
Listener openListener(const std::string &host, int port)
{
    Listener l;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV tells the resolver the service is a number, which it always is, being built
    // from an int.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *res = nullptr;
    const std::string service = std::to_string(port);
    const int gai = getaddrinfo(host.c_str(), service.c_str(), &hints, &res);
    if (gai != 0) {
        l.error = std::string("cannot resolve address: ") + gai_strerror(gai);
        return l;
    }
    // This message stands only if the resolver returns no addresses. Each failing candidate
    // overwrites it, so the reported reason is that of the last address tried.
    l.error = "no usable address";
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        // Created nonblocking; acceptLoop clears O_NONBLOCK later, once the server owns the
        // socket.
        const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            l.error = std::strerror(errno);
            continue;
        }
        const int yes = 1;
        // SO_REUSEADDR lets a restarted server bind while old connections linger in TIME_WAIT; a
        // port held by a live listener still fails with EADDRINUSE.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            l.error = std::strerror(errno);
            if (errno == EADDRINUSE)
                l.error += " (another program is using this port)";
            close(fd);
            continue;
        }
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        // Reading the bound address back gives the real port when 0 was asked for, and tells
        // whether the socket is IPv6, which the daemon flags depend on.
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        l.ipv6 = addr.ss_family == AF_INET6;
        l.port = ntohs(l.ipv6 ? reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port
                              : reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
        l.fd = fd;
        l.error.clear();
        // The first address that binds and listens is used; the rest of the resolver's list is
        // never tried.
        break;
    }
    freeaddrinfo(res);
    return l;
}

std::string urlHost(const std::string &host)
{
    // A host containing ':' is taken as an IPv6 literal and bracketed for the URL: "::1" becomes
    // "[::1]".
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Room for every connection the server may hold, and the files it opens.
void raiseFileLimit(rlim_t wanted)
{
    rlimit lim{};
    // Only the soft limit is raised, capped at the hard limit. Failures are ignored, so the server
    // can still start with fewer descriptors than wanted.
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < wanted) {
        lim.rlim_cur = std::min(wanted, lim.rlim_max);
        setrlimit(RLIMIT_NOFILE, &lim);
    }
}

} // namespace

// The order is fixed: options, site folder, signal mask, listening socket, server start, then the
// ready line. After that main waits for a stop signal and shuts the server down.
int main(int argc, char **argv)
{
    const Options opts = parseOptions(argc, argv);

    fs::path rootDir;
    if (opts.root) {
        std::error_code ec;
        if (!fs::is_directory(*opts.root, ec)) {
            std::fprintf(stderr, "%s: site folder '%s' does not exist or is not a folder\n", kProgram,
                         opts.root->c_str());
            return 1;
        }
        rootDir = *opts.root;
    } else {
        std::vector<fs::path> tried;
        const auto found = findDefaultRoot(tried);
        if (!found) {
            std::fprintf(stderr, "%s: no site folder found; looked in:\n", kProgram);
            for (const auto &t : tried)
                std::fprintf(stderr, "  %s\n", t.c_str());
            std::fprintf(stderr, "Pass one with --root DIR.\n");
            return 1;
        }
        rootDir = *found;
    }

    std::optional<qcy::SiteFolder> site;
    try {
        // SiteFolder's constructor may throw filesystem_error; the folder is then reported as
        // unusable, and main exits before any socket is opened.
        site.emplace(rootDir);
    } catch (const fs::filesystem_error &e) {
        std::fprintf(stderr, "%s: cannot use site folder '%s': %s\n", kProgram, rootDir.c_str(),
                     e.code().message().c_str());
        return 1;
    }

    // Block the stop signals before any thread exists so that every thread
    // inherits the mask and only the waiting below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGHUP also stops the server, so closing the controlling terminal shuts it down the same way
    // as SIGINT or SIGTERM.
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a socket the peer has closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The socket is opened before the server exists, so a taken port is reported with its reason
    // before any server thread starts.
    Listener listener = openListener(opts.bind, opts.port);
    if (listener.fd < 0) {
        std::fprintf(stderr, "%s: cannot listen on %s port %d: %s\n", kProgram, opts.bind.c_str(), opts.port,
                     listener.error.c_str());
        return 1;
    }

    qcy::SiteServer::Settings settings;
    settings.listenFd = listener.fd;
    settings.ipv6 = listener.ipv6;
    // hardware_concurrency may return 0; clamping gives at least one thread and at most four, so 8
    // cores give 4 threads.
    settings.threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    settings.maxConnections = kMaxConnections;
    settings.idleSeconds = kIdleSeconds;
    settings.requestSeconds = kIdleSeconds;
    // Two descriptors a connection: the library's and the watchdog's.
    raiseFileLimit(2 * kMaxConnections + 256);
    qcy::SiteServer server(*site, settings);
    if (!server.start()) {
        std::fprintf(stderr, "%s: cannot start the HTTP server: %s\n", kProgram, std::strerror(errno));
        return 1;
    }

    std::fprintf(stderr, "%s: serving %s\n", kProgram, site->root().c_str());
    // This line tells a launching program the server is ready, so it is printed only after start()
    // succeeded. The flush is needed because stdout to a pipe is fully buffered.
    std::fprintf(stdout, "listening on http://%s:%d/\n", urlHost(opts.bind).c_str(), listener.port);
    std::fflush(stdout);

    int sig = 0;
    // Because of the mask set earlier, one of the three signals arrives here instead of
    // interrupting a thread; which one it was does not matter.
    sigwait(&stopSignals, &sig);
    server.stop();
    std::fprintf(stderr, "%s: stopped\n", kProgram);
    return 0;
}
