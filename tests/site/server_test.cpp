// Drives the real qingchuanye-site binary over real sockets on 127.0.0.1,
// with the hand-written client in support/site_client.h.

#include "support/site_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

using namespace sitetest;

namespace {

// Path of the server binary as returned by serverBinary(); only the installed-layout test uses it
// directly, copying it into a temporary prefix.
const fs::path kServer = serverBinary();
// Every expected body is read from this folder at test time, so the tests compare the server's
// bytes with the files on disk rather than with fixed strings.
const fs::path kSiteRoot = QCY_SITE_ROOT;

// Compared with EXPECT_EQ against 200, 404, 405 and 400 pages alike, so any change of case or
// spacing in the header fails.
const std::string kHtml = "text/html; charset=utf-8";

// One server on the real site folder, shared by the tests that only read.
class Site : public ::testing::Test {
protected:
    // Runs once before the first Site test; port 0 lets the kernel pick a free port, and
    // waitListening returns the port the server reports.
    static void SetUpTestSuite()
    {
        // Held through a static pointer so that one process outlives the individual tests and is
        // released only in TearDownTestSuite.
        server_ = new ServerProcess({"--port", "0", "--bind", "127.0.0.1", "--root", kSiteRoot.string()});
        port_ = server_->waitListening();
    }
    static void TearDownTestSuite()
    {
        // Releases the shared ServerProcess after the last Site test; the pointer is reset so
        // nothing later reaches a deleted object.
        delete server_;
        server_ = nullptr;
    }
    // Shared by every Site test, which is why those tests only read from the site and never change
    // its files.
    static ServerProcess *server_;
    static int port_;
};
ServerProcess *Site::server_ = nullptr;
int Site::port_ = 0;

TEST_F(Site, EveryPageAnswersWithItsContentTypeAndFile)
{
    struct Case {
        std::string target;
        std::string type;
        std::string file; // relative to the site folder
        std::string mustContain;
    };
    // Each target is paired with the file it must return byte for byte; the .php targets are
    // answered from .html files, and a query string does not change which file is sent.
    const std::vector<Case> cases = {
        {"/", kHtml, "index.html", "晴川叶"},
        {"/llk/", kHtml, "llk/index.html", "单词连连看"},
        {"/quicktest.php", kHtml, "quicktest.html", "快速测试"},
        {"/slowtest.php", kHtml, "slowtest.html", "详细测试"},
        {"/search.php", kHtml, "search.html", "id=\"q\""},
        {"/search.php?q=apple", kHtml, "search.html", "图文字典"},
        {"/css/site.css", "text/css; charset=utf-8", "css/site.css", "Noto Color Emoji"},
        {"/js/dictionary.js", "text/javascript; charset=utf-8", "js/dictionary.js", "export function search"},
        {"/js/search-page.js", "text/javascript; charset=utf-8", "js/search-page.js", "import"},
        {"/js/llk/page.js", "text/javascript; charset=utf-8", "js/llk/page.js", "import"},
        {"/css/llk.css", "text/css; charset=utf-8", "css/llk.css", ".tile"},
        {"/data/emoji.json", "application/json", "data/emoji.json", "\"entries\""},
        {"/data/words.json", "application/json", "data/words.json", "\"rows\""},
        {"/img/logo.svg", "image/svg+xml", "img/logo.svg", "<svg"},
    };
    for (const auto &c : cases) {
        // Labels every failure inside the loop with the target, since all cases share the same
        // expectations.
        SCOPED_TRACE(c.target);
        const Response r = get(port_, c.target);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("content-type"), c.type);
        // Equality with the file alone would pass if the file itself were empty or wrong, so
        // mustContain also checks for text the page is known to carry.
        EXPECT_EQ(r.body, readFile(kSiteRoot / c.file));
        EXPECT_NE(r.body.find(c.mustContain), std::string::npos);
    }
}

// What a browser requests for a relative link on a page in folder: the
// dot segments are resolved by the client, never sent.
std::string resolveRelative(const std::string &folder, const std::string &link)
{
    std::vector<std::string> parts;
    // Example: folder "/llk/" and link "../css/site.css" give "/llk/../css/site.css", which splits
    // into "", "llk", "..", "css", "site.css"; the ".." pops "llk", and the result is
    // "/css/site.css".
    std::string path = folder + link, segment;
    std::istringstream in(path);
    while (std::getline(in, segment, '/')) {
        // A ".." with nothing left to pop is dropped, so "/../x" becomes "/x" rather than climbing
        // above the root.
        if (segment == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!segment.empty() && segment != ".") {
            parts.push_back(segment);
        }
    }
    std::string out;
    for (const auto &p : parts)
        out += "/" + p;
    // The trailing slash is kept because the server answers "/llk" with a 301 and only "/llk/"
    // with a 200; "/llk/" plus "../" empties the parts and yields "/".
    if (out.empty() || path.back() == '/')
        out += "/";
    return out;
}

TEST_F(Site, ToolPagesLinkHomeAndAllTheirResourcesResolve)
{
    // Each tool page, the folder its relative links resolve against, and its
    // link back to the home page.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/llk/", "/llk/", "href=\"../\""},
        {"/quicktest.php", "/", "href=\"./\""},
        {"/slowtest.php", "/", "href=\"./\""},
        {"/search.php", "/", "href=\"./\""},
    };
    // Captures the path up to the first quote, '#' or '?', so fragments and query strings are left
    // out of the request; the trailing [^"]* swallows them. The + means every capture has at least
    // one character.
    static const std::regex link(R"re((?:href|src)="([^"#?]+)[^"]*")re");
    for (const auto &[target, folder, homeLink] : cases) {
        SCOPED_TRACE(target);
        const Response r = get(port_, target);
        EXPECT_EQ(r.status, 200);
        // The page must no longer carry the placeholder text.
        EXPECT_EQ(r.body.find("此功能正在建设中"), std::string::npos) << "still a placeholder";
        EXPECT_NE(r.body.find(homeLink), std::string::npos);
        for (auto it = std::sregex_iterator(r.body.begin(), r.body.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string t = (*it)[1];
            SCOPED_TRACE(t);
            EXPECT_NE(t.front(), '/') << "links must work under any base address";
            EXPECT_EQ(t.find("://"), std::string::npos) << "nothing from outside the site";
            // Each link is fetched on a fresh connection after resolving it the way a browser
            // would against the page's folder.
            EXPECT_EQ(get(port_, resolveRelative(folder, t)).status, 200);
        }
    }
}

TEST_F(Site, HomePageLinksAreRelativeAndAllResolve)
{
    const std::string home = get(port_, "/").body;
    // Unlike the tool-page pattern, this captures the whole attribute value, query and fragment
    // included.
    static const std::regex link(R"re((?:href|src)="([^"]*)")re");
    std::vector<std::string> targets;
    for (auto it = std::sregex_iterator(home.begin(), home.end(), link); it != std::sregex_iterator(); ++it)
        targets.push_back((*it)[1]);
    // Each tool page must be linked from the home page with exactly this relative spelling.
    for (const std::string tool : {"llk/", "quicktest.php", "slowtest.php", "search.php"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), tool), targets.end()) << tool;
    for (const auto &t : targets) {
        SCOPED_TRACE(t);
        EXPECT_NE(t.front(), '/') << "links must work under any base address";
        EXPECT_EQ(t.find("://"), std::string::npos);
        // The home page sits at "/", so prefixing "/" resolves each of its relative links.
        EXPECT_EQ(get(port_, "/" + t).status, 200);
    }
}

TEST_F(Site, FolderWithoutSlashRedirectsRelatively)
{
    const Response r = get(port_, "/llk");
    EXPECT_EQ(r.status, 301);
    // A relative Location of "llk/" resolves against "/llk" to "/llk/" whatever prefix the site is
    // served under.
    EXPECT_EQ(r.header("location"), "llk/");
}

TEST_F(Site, UnknownPathGetsChineseNotFoundPage)
{
    // A missing file, a missing subfolder, an existing file addressed as a folder, and an existing
    // folder: all must give the same HTML 404 page.
    for (const std::string target : {"/nope.html", "/llk/nope/", "/index.html/", "/data/"}) {
        SCOPED_TRACE(target);
        const Response r = get(port_, target);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.header("content-type"), kHtml);
        EXPECT_NE(r.body.find("找不到这个页面"), std::string::npos);
    }
    // The way home from a nested path climbs back to the site root.
    EXPECT_NE(get(port_, "/a/b/c").body.find("href=\"../../\""), std::string::npos);
}

TEST_F(Site, OtherMethodsGet405WithAllow)
{
    for (const std::string method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE"}) {
        // Each method is tried with and without a body, so a Content-Length of zero and a real
        // body are both covered.
        for (const std::string body : {"", "name=value"}) {
            SCOPED_TRACE(method + " body='" + body + "'");
            const auto start = std::chrono::steady_clock::now();
            // Each request goes on its own connection; the 2-second bound below catches a server
            // that waits for a body that never comes.
            const Response r = request(port_, method, "/search.php", body);
            EXPECT_EQ(r.status, 405);
            // The Allow header must list exactly the two accepted methods, in this order.
            EXPECT_EQ(r.header("allow"), "GET, HEAD");
            EXPECT_EQ(r.header("content-type"), kHtml);
            // A bodiless POST must not make the server wait for a body.
            EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        }
    }
}

TEST_F(Site, RefusedRequestWithBodyKeepsConnectionInStep)
{
    // The refused request's body must be consumed, or the next request on
    // the same keep-alive connection would be read from the middle of it.
    const int fd = connectTo(port_);
    ASSERT_GE(fd, 0);
    for (const std::string method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        // The body holds text shaped like a request line; if the server did not skip the body by
        // its length, it would read "GET / HTTP/1.1" as the next request and answer "/" instead of
        // the stylesheet.
        ASSERT_TRUE(sendAll(fd, requestText(method, "/", "a=1&b=2&GET / HTTP/1.1", false)));
        const auto refused = readOneResponse(fd);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->status, 405);
        // Sent on the same connection right after the refusal; its body must be the stylesheet,
        // proving the stream is in step.
        ASSERT_TRUE(sendAll(fd, requestText("GET", "/css/site.css", "", false)));
        const auto next = readOneResponse(fd);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->status, 200);
        EXPECT_EQ(next->body, readFile(kSiteRoot / "css/site.css"));
    }
    close(fd);
}

TEST_F(Site, HeadGivesHeadersWithoutBody)
{
    for (const std::string target : {"/", "/search.php", "/data/emoji.json"}) {
        SCOPED_TRACE(target);
        const Response full = get(port_, target);
        const Response head = request(port_, "HEAD", target);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.header("content-type"), full.header("content-type"));
        // A HEAD must announce the same length a GET of the same target returns, while sending
        // none of it.
        EXPECT_EQ(head.header("content-length"), std::to_string(full.body.size()));
        EXPECT_TRUE(head.body.empty()) << head.body.size() << " bytes after the headers";
    }
}

TEST_F(Site, FiftyConcurrentClientsAreAllServed)
{
    // Five files for fifty clients, so each file is asked for by ten clients (i % 5).
    const std::vector<std::string> files = {"index.html", "search.html", "data/emoji.json", "js/dictionary.js",
                                            "css/site.css"};
    std::map<std::string, std::string> expected;
    for (const auto &f : files)
        expected[f] = readFile(kSiteRoot / f);

    constexpr int kClients = 50;
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m; counts threads that have passed connectTo, failed or not, so the barrier below
    // can complete.
    int connected = 0;
    // Atomic because threads increment it without holding the mutex.
    std::atomic<int> good{0};
    // One slot per client, so each thread writes only its own entry and needs no lock.
    std::vector<std::string> failures(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // Shared locals are captured by reference; they all outlive the threads because every
        // thread is joined before the test returns.
        clients.emplace_back([&, i] {
            const std::string &file = files[i % files.size()];
            // index.html and search.html are reached through "/" and "/search.php", the rest by
            // their own path.
            const std::string target = file == "index.html" ? "/" : file == "search.html" ? "/search.php" : "/" + file;
            const int fd = connectTo(port_);
            {
                // Everyone connects first, then all requests go out at once.
                std::unique_lock<std::mutex> lock(m);
                // A barrier: the last thread to arrive wakes the others, and the 10-second bound
                // lets the rest proceed if one never arrives.
                ++connected;
                cv.notify_all();
                cv.wait_for(lock, 10s, [&] { return connected == kClients; });
            }
            if (fd < 0) {
                failures[i] = "connect failed";
                return;
            }
            sendAll(fd, requestText("GET", target));
            // Reads until the server closes the connection, so a truncated answer or a second
            // response both fail the size() != 1 check.
            const auto rs = parseResponses(readUntilClosed(fd));
            close(fd);
            if (rs.size() != 1 || rs[0].status != 200 || rs[0].body != expected[file])
                failures[i] = target + ": bad response";
            else
                ++good;
        });
    }
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(good.load(), kClients);
    for (int i = 0; i < kClients; ++i)
        EXPECT_TRUE(failures[i].empty()) << "client " << i << ": " << failures[i];
}

TEST(SiteFolder, TraversalNeverLeavesTheFolder)
{
    TempDir tmp;
    // A random value, so finding it in any response can only mean the file outside the served
    // folder was read.
    const std::string marker = "QCY-OUTSIDE-" + std::to_string(std::random_device{}());
    writeFile(tmp.path() / "secret.txt", marker);
    const fs::path www = tmp.path() / "www";
    // The copied site becomes the root, leaving secret.txt one level above it.
    fs::copy(kSiteRoot, www, fs::copy_options::recursive);
    // A directory symlink from inside the root to the folder above it.
    fs::create_directory_symlink(tmp.path(), www / "outside-dir");
    // A file symlink inside the root whose target lies outside it.
    fs::create_symlink(tmp.path() / "secret.txt", www / "outside-file.txt");
    // A symlink to a system file; its contents start with "root:", which is checked for below.
    fs::create_symlink("/etc/passwd", www / "passwd.txt");
    // A symlink whose target stays inside the root, used as the control.
    fs::create_symlink(www / "index.html", www / "inside-link.html");
    // A dotfile inside the root holding the marker; it too must be refused.
    writeFile(www / ".hidden.txt", marker);

    ServerProcess server({"--port", "0", "--bind", "127.0.0.1", "--root", www.string()});
    const int port = server.waitListening();

    // Controls: a symlink that stays inside is served, so the refusals below
    // are about leaving the folder and not about symlinks as such.
    EXPECT_EQ(get(port, "/inside-link.html").status, 200);
    // The in-root symlink serves the real file's bytes, not merely a 200.
    EXPECT_EQ(get(port, "/inside-link.html").body, readFile(www / "index.html"));

    // The secret's absolute path, used below both as a bare target and with a leading slash.
    const std::string absSecret = (tmp.path() / "secret.txt").string();
    // Covers dot segments plain and percent-encoded in either case, encoded slashes and
    // backslashes, double encoding, NUL bytes, symlinks leaving the folder, a dotfile, absolute
    // paths, an absolute-form URL and malformed escapes.
    const std::vector<std::string> attacks = {
        "/../secret.txt",
        "/../../../../../../etc/passwd",
        "/%2e%2e/secret.txt",
        "/%2E%2E/%2E%2E/%2E%2E/etc/passwd",
        "/.%2e/secret.txt",
        "/..%2fsecret.txt",
        "/..%2f..%2f..%2f..%2fetc/passwd",
        "/%2e%2e%2fsecret.txt",
        "/llk/..%2f..%2fsecret.txt",
        "/css/../../secret.txt",
        "/./../secret.txt",
        "/..%5csecret.txt",
        "/%5c..%5csecret.txt",
        "/..\\secret.txt",
        "/%252e%252e/secret.txt",
        "/index.html%00",
        "/%00",
        "/%00/../secret.txt",
        "/outside-dir/secret.txt",
        "/outside-dir/",
        "/outside-file.txt",
        "/passwd.txt",
        "/.hidden.txt",
        "//etc/passwd",
        absSecret,
        "/" + absSecret,
        "http://127.0.0.1/../secret.txt",
        "/%",
        "/%zz",
    };
    for (const auto &target : attacks) {
        SCOPED_TRACE(target);
        const Response r = get(port, target);
        // Every one must be a plain 404, not a 400 or 403, so the answer reveals nothing about
        // what exists.
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body.find(marker), std::string::npos);
        EXPECT_EQ(r.body.find("root:"), std::string::npos);
    }
    // The server must still be running after all of these requests.
    EXPECT_TRUE(server.running());
}

TEST(SiteProcess, AccessLogHasOneLinePerRequest)
{
    ServerProcess server({"--port", "0", "--root", kSiteRoot.string()});
    const int port = server.waitListening();
    // The expected log line for the stylesheet ends with the byte count of the file as sent.
    const size_t cssSize = readFile(kSiteRoot / "css/site.css").size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(get(port, "/css/site.css").status, 200);
    EXPECT_EQ(get(port, "/missing-page").status, 404);
    EXPECT_EQ(request(port, "POST", "/").status, 405);
    EXPECT_EQ(request(port, "HEAD", "/css/site.css").status, 200);
    server.signal(SIGTERM);
    // The log is read only after a clean exit, so every line the server wrote has reached stderr.
    ASSERT_EQ(server.waitExit(), 0);

    const std::string log = server.stderrText();
    // Counts occurrences of a substring in the whole log; each search resumes one byte after the
    // previous hit.
    auto count = [&](const std::string &line) {
        size_t n = 0;
        for (size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1))
            ++n;
        return n;
    };
    // Log lines have the form " METHOD target status bytes\n"; the stylesheet was fetched three
    // times.
    EXPECT_EQ(count(" GET /css/site.css 200 " + std::to_string(cssSize) + "\n"), 3u) << log;
    // Only method, target and status are checked for the 404 and 405 lines, not the byte count.
    EXPECT_EQ(count(" GET /missing-page 404 "), 1u) << log;
    EXPECT_EQ(count(" POST / 405 "), 1u) << log;
    // A HEAD is logged with 0 bytes because no body is sent.
    EXPECT_EQ(count(" HEAD /css/site.css 200 0\n"), 1u) << log;
}

TEST(SiteProcess, StopsCleanlyOnSignals)
{
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        ServerProcess server({"--port", "0", "--root", kSiteRoot.string()});
        const int port = server.waitListening();
        EXPECT_EQ(get(port, "/").status, 200);
        // An idle keep-alive connection, as a browser leaves behind, must not
        // hold the shutdown up for long.
        const int idle = connectTo(port);
        ASSERT_GE(idle, 0);
        // A request on a connection that is then left open and idle.
        sendAll(idle, requestText("GET", "/css/site.css", "", false));
        // Gives the server time to answer and leave the connection waiting for a next request
        // before the signal.
        std::this_thread::sleep_for(200ms);
        server.signal(sig);
        // The process must exit with status 0 within 8 seconds despite the idle connection.
        EXPECT_EQ(server.waitExit(8000ms), 0) << server.stderrText();
        // Closed only after the exit check, so the connection is still open throughout the
        // shutdown.
        close(idle);
        // A failing connect shows nothing is listening on the port any more.
        EXPECT_LT(connectTo(port), 0) << "still accepting after exit";
    }
}

TEST(SiteProcess, PortInUseIsAClearError)
{
    ServerProcess first({"--port", "0", "--root", kSiteRoot.string()});
    const int port = first.waitListening();
    ServerProcess second({"--port", std::to_string(port), "--root", kSiteRoot.string()});
    // A value means the process exited; none means it was still running when waitExit gave up.
    const auto code = second.waitExit();
    ASSERT_TRUE(code.has_value()) << "second server kept running on a taken port";
    EXPECT_NE(*code, 0);
    // Nothing on stdout: the second server never announces a port.
    EXPECT_FALSE(second.readLine(100ms).has_value());
    const std::string err = second.stderrText();
    EXPECT_NE(err.find("cannot listen"), std::string::npos) << err;
    EXPECT_NE(err.find("in use"), std::string::npos) << err;
    // The message must name the port that was in use.
    EXPECT_NE(err.find(std::to_string(port)), std::string::npos) << err;
    // The first one is unharmed.
    EXPECT_EQ(get(port, "/").status, 200);
}

TEST(SiteProcess, BadFolderOrOptionsFailWithAMessage)
{
    TempDir tmp;
    writeFile(tmp.path() / "plain-file", "x");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // Exit status 1 for a bad root folder, 2 for a bad command line; message holds text the stderr
    // output must include.
    const std::vector<Case> cases = {
        {{"--port", "0", "--root", (tmp.path() / "missing").string()}, 1, "does not exist"},
        {{"--port", "0", "--root", (tmp.path() / "plain-file").string()}, 1, "not a folder"},
        {{"--port", "abc"}, 2, "--port"},
        {{"--port", "70000"}, 2, "--port"},
        {{"--port=-1"}, 2, "--port"},
        {{"--port"}, 2, "needs a value"},
        {{"--root"}, 2, "needs a value"},
        {{"--bogus"}, 2, "unknown option"},
        {{"extra-argument"}, 2, "unknown option"},
    };
    for (const auto &c : cases) {
        std::string joined;
        for (const auto &a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        ServerProcess server(c.args);
        EXPECT_EQ(server.waitExit(), c.exitCode);
        // A failed start must print nothing on stdout, where a listening server announces itself.
        EXPECT_FALSE(server.readLine(100ms).has_value()) << "must not claim to listen";
        const std::string err = server.stderrText();
        // Every error message carries the program-name prefix.
        EXPECT_NE(err.find("qingchuanye-site: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

TEST(SiteProcess, HelpDescribesTheOptions)
{
    ServerProcess server({"--help"});
    std::string out;
    // Reads stdout lines until none arrives within 2 seconds.
    while (auto line = server.readLine(2000ms))
        out += *line + "\n";
    EXPECT_EQ(server.waitExit(), 0);
    // Besides the option names, the help text must show these two literal values.
    for (const std::string opt : {"--port", "--bind", "--root", "--help", "8470", "127.0.0.1"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(SiteProcess, DefaultFolderWorksFromBuildTreeAndInstalledLayout)
{
    {
        SCOPED_TRACE("build tree: falls back to the source folder");
        // No --root given: run from the build tree, the server finds the source site folder.
        ServerProcess server({"--port", "0"});
        const int port = server.waitListening();
        EXPECT_EQ(get(port, "/").body, readFile(kSiteRoot / "index.html"));
    }
    {
        SCOPED_TRACE("installed: <prefix>/bin next to <prefix>/share/qingchuanye/www");
        TempDir prefix;
        fs::create_directories(prefix.path() / "bin");
        fs::create_directories(prefix.path() / "share/qingchuanye/www");
        const fs::path exe = prefix.path() / "bin/qingchuanye-site";
        // A copy of the binary in <prefix>/bin, so the folder is looked up relative to where the
        // executable lives.
        fs::copy_file(kServer, exe);
        // Random text that only the installed copy's index.html can produce, so serving the source
        // folder instead would be caught.
        const std::string marker = "<p>installed copy " + std::to_string(std::random_device{}()) + "</p>";
        writeFile(prefix.path() / "share/qingchuanye/www/index.html", marker);
        ServerProcess server({"--port", "0"}, exe);
        const int port = server.waitListening();
        EXPECT_EQ(get(port, "/").body, marker);
    }
}

TEST(SiteProcess, ListensOnTheRequestedPort)
{
    // Find a free port, release it, and ask the server for exactly that one.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    // getsockname reads back the port the kernel chose.
    getsockname(probe, reinterpret_cast<sockaddr *>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    // Closing the probe frees the port for the server.
    close(probe);

    ServerProcess server({"--port", std::to_string(port), "--bind", "127.0.0.1", "--root", kSiteRoot.string()});
    // The server must report exactly the port it was given.
    EXPECT_EQ(server.waitListening(), port);
    EXPECT_EQ(get(port, "/search.php").status, 200);
}


TEST_F(Site, KeptAliveGzipConnectionGetsCompleteCompressedResponses)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/css/site.css", "css/site.css"},       {"/js/dictionary.js", "js/dictionary.js"},
        {"/data/emoji.json", "data/emoji.json"}, {"/", "index.html"},
        {"/search.php", "search.html"},          {"/img/logo.svg", "img/logo.svg"},
    };
    // One connection for all twelve requests, so each compressed response must be framed exactly
    // for the next to parse.
    const int fd = connectTo(port_);
    ASSERT_GE(fd, 0);
    // Twice round: the second pass comes from what the first one left kept.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &[target, file] : files) {
            SCOPED_TRACE(target + " pass " + std::to_string(pass));
            const auto r = roundTrip(fd, browserRequest(target, {"Accept-Encoding: gzip, deflate, br"}));
            ASSERT_TRUE(r.has_value()) << "connection dropped";
            EXPECT_EQ(r->status, 200);
            EXPECT_EQ(r->header("content-encoding"), "gzip");
            EXPECT_EQ(r->header("vary"), "Accept-Encoding");
            // No chunked framing: the length comes from Content-Length, which must equal the
            // compressed byte count.
            EXPECT_EQ(r->header("transfer-encoding"), "");
            EXPECT_EQ(r->header("content-length"), std::to_string(r->body.size()));
            // No Connection header, so the connection stays open by default.
            EXPECT_EQ(r->header("connection"), "");
            const std::string plain = readFile(kSiteRoot / file);
            // Each of these files must actually shrink under gzip.
            EXPECT_LT(r->body.size(), plain.size());
            // gunzip returns no value on bad data, so the decoded text is compared inside an
            // optional.
            EXPECT_EQ(gunzip(r->body), std::optional<std::string>(plain));
        }
    }
    close(fd);
}

TEST_F(Site, GzipOnlyForClientsThatAskForIt)
{
    struct Case {
        std::string acceptEncoding; // empty: no header at all
        bool gzip;
    };
    // Rules exercised: names match case-insensitively and x-gzip counts as gzip; q=0 refuses; "*"
    // allows gzip unless gzip itself is named with q=0; an unreadable q counts as refusal;
    // identity alone means plain.
    const std::vector<Case> cases = {
        {"", false},          {"gzip", true},        {"GZIP", true},         {"x-gzip", true},
        {"deflate, br", false}, {"gzip;q=0", false}, {"br, gzip;q=0.5", true}, {"*", true},
        {"*;q=0", false},     {"identity", false},   {"gzip;q=0, *", false}, {"gzip;q=bogus", false},
    };
    const std::string plain = readFile(kSiteRoot / "data/emoji.json");
    // All cases share one connection, so every response, plain or compressed, must be complete for
    // the next to be read.
    const int fd = connectTo(port_);
    ASSERT_GE(fd, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE("Accept-Encoding: " + c.acceptEncoding);
        std::vector<std::string> headers;
        if (!c.acceptEncoding.empty())
            headers.push_back("Accept-Encoding: " + c.acceptEncoding);
        const auto r = roundTrip(fd, browserRequest("/data/emoji.json", headers));
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 200);
        // Vary is sent on plain answers too, so caches keep the two forms apart.
        EXPECT_EQ(r->header("vary"), "Accept-Encoding");
        if (c.gzip) {
            EXPECT_EQ(r->header("content-encoding"), "gzip");
            EXPECT_EQ(gunzip(r->body), std::optional<std::string>(plain));
        } else {
            EXPECT_EQ(r->header("content-encoding"), "");
            EXPECT_EQ(r->body, plain) << "a plain client gets the exact bytes";
        }
    }
    close(fd);
}

// A folder of our own, so that files can change under the running server.
class OwnSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A private copy of the site, so a test can change files under its own server.
        www_ = tmp_.path() / "www";
        fs::copy(kSiteRoot, www_, fs::copy_options::recursive);
        // Emplaced only once the copy exists; the root passed in is the copied folder.
        server_.emplace(std::vector<std::string>{"--port", "0", "--root", www_.string()});
        port_ = server_->waitListening();
    }
    // Declared before server_, so members are destroyed in reverse order: the server first, then
    // the folder it serves.
    TempDir tmp_;
    fs::path www_;
    std::optional<ServerProcess> server_;
    int port_ = 0;
};

TEST_F(OwnSite, ValidatorsGiveNotModifiedUntilTheFileChanges)
{
    const fs::path file = www_ / "css/site.css";
    const int fd = connectTo(port_);
    ASSERT_GE(fd, 0);
    // The whole sequence runs once plain and once with gzip, over the same connection.
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip ? "gzip" : "plain");
        const std::vector<std::string> enc = gzip ? std::vector<std::string>{"Accept-Encoding: gzip"}
                                                  : std::vector<std::string>{};
        // Builds a request for the stylesheet from the given headers plus the Accept-Encoding
        // header of the current pass.
        auto with = [&](std::vector<std::string> extra) {
            extra.insert(extra.end(), enc.begin(), enc.end());
            return browserRequest("/css/site.css", extra);
        };
        const std::string before = readFile(file);
        const auto first = roundTrip(fd, with({}));
        ASSERT_TRUE(first.has_value());
        ASSERT_EQ(first->status, 200);
        const std::string etag = first->header("etag");
        const std::string modified = first->header("last-modified");
        ASSERT_FALSE(etag.empty());
        ASSERT_FALSE(modified.empty());
        // The tag must be a quoted entity tag.
        EXPECT_EQ(etag.front(), '"');

        // The 304s carry no body: the next response on the connection
        // would be read from it otherwise.
        for (const std::string &condition : std::vector<std::string>{"If-None-Match: " + etag,
                 "If-None-Match: \"other\", " + etag, "If-None-Match: *", "If-Modified-Since: " + modified}) {
            SCOPED_TRACE(condition);
            const auto r = roundTrip(fd, with({condition}));
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->status, 304);
            EXPECT_TRUE(r->body.empty());
            // A 304 repeats the tag it confirms.
            EXPECT_EQ(r->header("etag"), etag);
        }
        // A tag that does not match gives a full 200 carrying the current tag.
        const auto other = roundTrip(fd, with({"If-None-Match: \"not-this-one\""}));
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->status, 200);
        EXPECT_EQ(other->header("etag"), etag);

        // Same size, at once: a stamp from a coarse clock may not show it.
        std::string changed = before;
        // Puts 'x' in the middle byte, or 'y' if it already held 'x', so the byte always differs
        // while the length stays the same.
        changed[changed.size() / 2] = changed[changed.size() / 2] == 'x' ? 'y' : 'x';
        writeFile(file, changed);
        const auto after = roundTrip(fd, with({"If-None-Match: " + etag}));
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->status, 200);
        // The tag must change even though size and probably the modification stamp did not.
        EXPECT_NE(after->header("etag"), etag);
        // value_or("") makes a failed decompression simply mismatch instead of throwing.
        EXPECT_EQ(gzip ? gunzip(after->body).value_or("") : after->body, changed);
        // The new tag must validate in turn.
        const auto again = roundTrip(fd, with({"If-None-Match: " + after->header("etag")}));
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->status, 304);
    }

    // Rewrites faster than the clock that stamps files: each is seen.
    std::string text = readFile(file);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE("rewrite " + std::to_string(i));
        // Bytes 10 and 11 encode i in base 26, so all 40 contents differ; for example i=27 writes
        // 'b' and 'b'.
        text[10] = static_cast<char>('a' + i % 26);
        text[11] = static_cast<char>('a' + i / 26);
        writeFile(file, text);
        // No conditions here: every answer must carry the latest bytes, and the ASSERT stops at
        // the first stale one.
        const auto r = roundTrip(fd, browserRequest("/css/site.css"));
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->body, text);
    }
    close(fd);
}

TEST_F(OwnSite, FilesThatDoNotShrinkAreSentAsTheyAre)
{
    // Fixed seed 7, so the same noise is produced on every run.
    std::mt19937 random(7);
    std::string noise(20000, '\0');
    // Random bytes hardly compress, so gzip output would not be smaller than the input.
    for (char &c : noise)
        c = static_cast<char>(random());
    // Named .json so that its type is one the other tests show being compressed.
    writeFile(www_ / "data/noise.json", noise);
    // Parenthesised: std::exchange would win by argument lookup.
    const auto rs = (exchange)(port_, browserRequest("/data/noise.json", {"Accept-Encoding: gzip", "Connection: close"}));
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].status, 200);
    // Because compression did not help, the response carries no Content-Encoding and the exact
    // bytes.
    EXPECT_EQ(rs[0].header("content-encoding"), "");
    EXPECT_EQ(rs[0].body, noise);
}

TEST(SiteProcess, IdleHalfSentConnectionsDoNotStarveOthers)
{
    // Room for the 200 idle sockets plus the test's own.
    raiseOpenFileLimit();
    ServerProcess server({"--port", "0", "--root", kSiteRoot.string()});
    const int port = server.waitListening();
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        // Each connection is held open after halfSentConnection returns.
        const int fd = halfSentConnection(port);
        ASSERT_GE(fd, 0) << "connection " << i;
        idle.push_back(fd);
    }
    // Several requests in turn, each on a fresh connection, all while the
    // 200 are still held open.
    for (int i = 0; i < 5; ++i) {
        const Response r = get(port, "/css/site.css");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, readFile(kSiteRoot / "css/site.css"));
    }
    size_t open = 0;
    // Counts the idle sockets the server has not closed.
    for (int fd : idle)
        open += stillOpen(fd);
    EXPECT_EQ(open, idle.size()) << "answered only by dropping the idle clients";
    for (int fd : idle)
        close(fd);
}

TEST(SiteProcess, SilentClientsAreDroppedAndExtraConnectionsRefused)
{
    raiseOpenFileLimit();
    constexpr int kLimit = 512; // site/README.md
    constexpr int kExtra = 24;
    ServerProcess server({"--port", "0", "--root", kSiteRoot.string()});
    const int port = server.waitListening();
    std::vector<int> held;
    // Fills the server up to its connection limit.
    for (int i = 0; i < kLimit; ++i) {
        const int fd = halfSentConnection(port);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
    }
    // Wait until the server has taken them all in, so that exactly the
    // extra ones are over the limit.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int refused = 0;
    // Each probe is either closed at once, showing the limit is reached, or accepted and then
    // closed by the test, freeing its slot; the loop stops at the first one the server closes.
    while (std::chrono::steady_clock::now() < deadline) {
        const int probe = connectTo(port);
        ASSERT_GE(probe, 0);
        const bool closed = peerClosed(probe, 2000ms);
        close(probe);
        if (closed)
            break;
    }
    // Every one of these must be closed by the server within 10 seconds.
    for (int i = 0; i < kExtra; ++i) {
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        // Closed by the server, not left waiting in its queue.
        refused += peerClosed(fd, 10000ms);
        close(fd);
    }
    EXPECT_EQ(refused, kExtra);
    size_t open = 0;
    for (int fd : held)
        open += stillOpen(fd);
    // Refusing the extra connections must not evict the ones already held.
    EXPECT_EQ(open, held.size());

    // Clients that never finish their request are dropped after a while,
    // and the room they held serves others again.
    size_t dropped = 0;
    // Checked in turn, each with up to 30 seconds, so later sockets have also had the earlier
    // waits.
    for (int fd : held)
        dropped += peerClosed(fd, 30000ms);
    EXPECT_EQ(dropped, held.size());
    for (int fd : held)
        close(fd);
    // Once the held connections are gone, the server answers new clients again.
    EXPECT_EQ(get(port, "/").status, 200);
}

TEST(SiteProcess, SlowClientsHaveABoundedTimeForTheirRequest)
{
    ServerProcess server({"--port", "0", "--root", kSiteRoot.string()});
    const int port = server.waitListening();
    // Never silent, never done: one byte of a long header at a time.
    const int slow = connectTo(port);
    ASSERT_GE(slow, 0);
    ASSERT_TRUE(sendAll(slow, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    // A kept-alive client that got its answer and then trickles the next.
    const int kept = connectTo(port);
    ASSERT_GE(kept, 0);
    // This connection first gets one full answer before it starts trickling.
    const auto answered = roundTrip(kept, browserRequest("/css/site.css"));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->status, 200);
    // The start of a next request on the kept-alive connection, never finished.
    ASSERT_TRUE(sendAll(kept, "GET / HTTP/1.1\r\nX-Slow: "));

    bool slowCut = false;
    bool keptCut = false;
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    // Each round sends one byte to every connection not yet cut and waits 200 ms for a close, so
    // neither goes quiet; only a limit on total request time can end them.
    while (std::chrono::steady_clock::now() < deadline && !(slowCut && keptCut)) {
        // The flag is reached through a pointer because the pair itself is a copy.
        for (auto [fd, cut] : {std::pair<int, bool *>{slow, &slowCut}, {kept, &keptCut}}) {
            if (*cut)
                continue;
            // Closed, or reset by the byte sent after the close.
            if (!sendAll(fd, "a") || peerClosed(fd, 200ms))
                *cut = true;
        }
    }
    EXPECT_TRUE(slowCut) << "a client trickling its request was never cut off";
    EXPECT_TRUE(keptCut) << "a kept-alive client trickling its next request was never cut off";
    close(slow);
    close(kept);
    // After both cuts, the server still answers a normal request.
    EXPECT_EQ(get(port, "/").status, 200);
}

// --- Speech -----------------------------------------------------------

struct Wave {
    // Values read from a canonical WAV header.
    int format = 0, channels = 0, bits = 0, rate = 0;
    size_t dataBytes = 0;
};

uint32_t littleEndian(const std::string &s, size_t at, int bytes)
{
    uint32_t v = 0;
    // Reads from the highest-indexed byte down, shifting each in; bytes 0x44 0xAC read with
    // bytes=2 give 0xAC44, which is 44100.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}

std::optional<Wave> parseWave(const std::string &body)
{
    // Only the canonical 44-byte layout is accepted: "RIFF" at 0, and "WAVE" immediately followed
    // by the "fmt " chunk at 8.
    if (body.size() < 44 || body.compare(0, 4, "RIFF") != 0 || body.compare(8, 8, "WAVEfmt ") != 0)
        return std::nullopt;
    // The RIFF size field must equal the body length minus 8, and the data chunk must start right
    // at 36, after a 16-byte fmt chunk.
    if (littleEndian(body, 4, 4) != body.size() - 8 || body.compare(36, 4, "data") != 0)
        return std::nullopt;
    Wave w;
    // Field offsets in that layout: format 20, channels 22, sample rate 24, bits per sample 34,
    // data size 40.
    w.format = static_cast<int>(littleEndian(body, 20, 2));
    w.channels = static_cast<int>(littleEndian(body, 22, 2));
    w.rate = static_cast<int>(littleEndian(body, 24, 4));
    w.bits = static_cast<int>(littleEndian(body, 34, 2));
    w.dataBytes = littleEndian(body, 40, 4);
    // The data chunk must run to the end of the body exactly.
    if (w.dataBytes != body.size() - 44)
        return std::nullopt;
    return w;
}

// A spoken English word: PCM 16-bit mono, a tenth of a second to a few.
void expectSpokenWord(const Response &r)
{
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("content-type"), "audio/wav");
    const auto wave = parseWave(r.body);
    ASSERT_TRUE(wave.has_value()) << "not a RIFF/WAVE body: " << r.body.substr(0, 64);
    // Format 1 is uncompressed PCM.
    EXPECT_EQ(wave->format, 1);
    EXPECT_EQ(wave->channels, 1);
    EXPECT_EQ(wave->bits, 16);
    EXPECT_GE(wave->rate, 8000);
    // Mono 16-bit samples take 2 bytes each; 32000 data bytes at 16000 Hz give 1.0 seconds.
    const double seconds = static_cast<double>(wave->dataBytes) / (2.0 * wave->rate);
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 5.0);
    // Not silence.
    int loudest = 0;
    // Scans the samples after the header in 2-byte steps; the int16_t cast keeps the sign before
    // taking the absolute value.
    for (size_t i = 44; i + 1 < r.body.size(); i += 2)
        loudest = std::max(loudest, std::abs(static_cast<int16_t>(littleEndian(r.body, i, 2))));
    // Louder than 1000 out of a 16-bit range of 32767 counts as sound.
    EXPECT_GT(loudest, 1000);
}

std::vector<std::string> wordsOf(const fs::path &wordsJson)
{
    const auto doc = nlohmann::json::parse(readFile(wordsJson));
    const auto &columns = doc.at("columns");
    // The word column is found by name, not position; if no column is named "word", col equals the
    // column count and row.at throws out_of_range.
    const size_t col = static_cast<size_t>(std::find(columns.begin(), columns.end(), "word") - columns.begin());
    std::vector<std::string> words;
    for (const auto &row : doc.at("rows"))
        words.push_back(row.at(col).get<std::string>());
    return words;
}

TEST_F(Site, SpeechSpeaksWordsOfTheSiteData)
{
    const auto words = wordsOf(kSiteRoot / "data/words.json");
    ASSERT_GE(words.size(), 100u);
    // Headwords keep their capital ("I", "English"): the pages ask for them so.
    const size_t capital = static_cast<size_t>(
        std::find_if(words.begin(), words.end(), [](const std::string &w) { return !w.empty() && std::isupper(static_cast<unsigned char>(w[0])); })
        - words.begin());
    // The data must contain at least one capitalised word.
    ASSERT_LT(capital, words.size());
    // The first, the eleventh, the first capitalised, the middle and the last word.
    for (const size_t rank : {size_t{0}, size_t{10}, capital, words.size() / 2, words.size() - 1}) {
        SCOPED_TRACE(words[rank]);
        const Response first = get(port_, "/speech?w=" + words[rank]);
        expectSpokenWord(first);
        // From memory the second time, the same sound.
        EXPECT_EQ(get(port_, "/speech?w=" + words[rank]).body, first.body);
        const Response head = request(port_, "HEAD", "/speech?w=" + words[rank]);
        EXPECT_EQ(head.status, 200);
        // A HEAD for the same word announces the same length.
        EXPECT_EQ(head.header("content-length"), std::to_string(first.body.size()));
    }
}

TEST_F(OwnSite, SpeechRefusesWhatIsNotAWordOfTheData)
{
    // A three-word list including a space and an apostrophe; "count" is a column name that must
    // not count as a word.
    writeFile(www_ / "data/words.json",
              R"({"source": {}, "columns": ["word", "count"], "rows": [["hello", 10], ["ice cream", 5], ["o'clock", 3]]})");
    struct Case {
        std::string query;
        int status;
    };
    // 404 for well-formed words not in the data, and for spellings differing only in case; 400 for
    // anything malformed: digits, a missing, empty, renamed or repeated key, 49 or more letters,
    // bad escapes, NUL, CR LF, markup, path pieces, non-ASCII and brackets.
    const std::vector<Case> cases = {
        {"?w=hello", 200},
        {"?w=ice+cream", 200},
        {"?w=ice%20cream", 200},
        {"?w=o'clock", 200},
        {"?w=world", 404},         // a real word, but not one of the data
        {"?w=Hello", 404},         // the data's spelling exactly
        {"?w=count", 404},         // a column name is no word
        {"?w=10", 400},
        {"", 400},
        {"?", 400},
        {"?w=", 400},
        {"?x=hello", 400},
        {"?w=hello&w=hello", 400},
        {"?w=" + std::string(49, 'a'), 400},
        {"?w=" + std::string(5000, 'a'), 400},
        {"?w=hel%zzlo", 400},
        {"?w=hello%", 400},
        {"?w=%00hello", 400},
        {"?w=hello%0d%0aX-Injected:%201", 400},
        {"?w=%3Cscript%3E", 400},
        {"?w=..%2f..%2fetc%2fpasswd", 400},
        {"?w=%E4%BD%A0%E5%A5%BD", 400},
        {"?w=[hello]", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const Response r = get(port_, "/speech" + c.query);
        if (c.status == 200) {
            expectSpokenWord(r);
        } else {
            EXPECT_EQ(r.status, c.status);
            EXPECT_EQ(r.header("content-type"), kHtml);
            // An empty X-Injected header shows the encoded CR LF did not add a header to the
            // response.
            EXPECT_EQ(r.header("x-injected"), "");
        }
    }
    EXPECT_EQ(request(port_, "POST", "/speech?w=hello").status, 405);
    // The server must still be running after all those refusals.
    EXPECT_TRUE(server_->running());

    // New data is used at once.
    EXPECT_EQ(get(port_, "/speech?w=world").status, 404);
    // The columns swap places and the words change, so the word column is found by name and the
    // new list replaces the old.
    writeFile(www_ / "data/words.json",
              R"({"source": {}, "columns": ["count", "word"], "rows": [[10, "world"], [3, "planet"]]})");
    expectSpokenWord(get(port_, "/speech?w=world"));
    // A word of the old data is no longer accepted.
    EXPECT_EQ(get(port_, "/speech?w=hello").status, 404);
}

TEST_F(Site, FiftyParallelSpeechRequestsAreAllAnswered)
{
    const auto words = wordsOf(kSiteRoot / "data/words.json");
    // At least 1000 words are needed because the indices used run from 500 to 534.
    ASSERT_GE(words.size(), 1000u);
    constexpr int kClients = 50;
    std::vector<std::optional<Response>> answers(kClients);
    std::vector<std::thread> clients;
    // Most of them new to the server, some asking for the same word, so
    // that waiting for one synthesis and queueing behind others both occur.
    for (int i = 0; i < kClients; ++i) {
        // Fifty clients over 35 words, so 15 of the words are asked for twice.
        const std::string word = words[500 + static_cast<size_t>(i % 35)];
        // The word is captured by value; each thread writes only its own slot of answers.
        clients.emplace_back([&, i, word] { answers[i] = get(port_, "/speech?w=" + word); });
    }
    // Pages are served meanwhile.
    const Response page = get(port_, "/css/site.css");
    EXPECT_EQ(page.status, 200);
    for (auto &t : clients)
        t.join();
    for (int i = 0; i < kClients; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        ASSERT_TRUE(answers[i].has_value());
        expectSpokenWord(*answers[i]);
    }
    // The server must still be running after the burst.
    EXPECT_TRUE(server_->running());
}

} // namespace
