// Client side of the site server's tests: the server binary as a child
// process, and HTTP written and read by hand over real sockets, so that
// targets reach the server exactly as written (no client-side
// normalisation of "..", "%2f" and the like).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace sitetest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The qingchuanye-site binary of this build.
fs::path serverBinary();

std::string readFile(const fs::path &p);
void writeFile(const fs::path &p, const std::string &text);

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "qcy-site-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path &path() const { return path_; }

private:
    fs::path path_;
};

// One run of the server binary with stdout on a pipe (for the listening
// line) and stderr in a file (for messages and the access log).
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args, const fs::path &binary = serverBinary())
        : stderrFile_(logDir_.path() / "stderr.txt")
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            const int err = open(stderrFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out[1], STDOUT_FILENO);
            dup2(err, STDERR_FILENO);
            std::vector<char *> argv;
            std::string bin = binary.string();
            argv.push_back(bin.data());
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        stdoutFd_ = out[0];
    }

    ~ServerProcess()
    {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdoutFd_ >= 0)
            close(stdoutFd_);
    }

    // The first stdout line, or nullopt if the process closed stdout (exited)
    // or said nothing in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const size_t nl = stdoutBuf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = stdoutBuf_.substr(0, nl);
                stdoutBuf_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p{stdoutFd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buf[512];
            const ssize_t n = read(stdoutFd_, buf, sizeof buf);
            if (n <= 0)
                return std::nullopt;
            stdoutBuf_.append(buf, static_cast<size_t>(n));
        }
    }

    // Waits for the listening line and returns the port it names.
    int waitListening()
    {
        const auto line = readLine();
        if (!line)
            throw std::runtime_error("server did not report listening; stderr: " + stderrText());
        static const std::regex re(R"(^listening on http://127\.0\.0\.1:(\d+)/$)");
        std::smatch m;
        if (!std::regex_match(*line, m, re))
            throw std::runtime_error("unexpected listening line: " + *line);
        port_ = std::stoi(m[1]);
        return port_;
    }

    // Exit status if the process ends within `timeout`; -1 for a signal
    // death, nullopt if it is still running.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 5000ms)
    {
        if (exitCode_)
            return exitCode_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return exitCode_;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

    void signal(int sig) { kill(pid_, sig); }
    bool running() { return !exitCode_ && !waitExit(0ms); }
    int port() const { return port_; }
    std::string stderrText() const { return readFile(stderrFile_); }

private:
    TempDir logDir_;
    fs::path stderrFile_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string stdoutBuf_;
    std::optional<int> exitCode_;
    int port_ = 0;
};

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-cased names
    std::string body;                          // everything after the header block
    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A connection to 127.0.0.1:port with a 10 s receive limit, or -1.
int connectTo(int port);
bool sendAll(int fd, const std::string &data);
std::string readUntilClosed(int fd);
// Splits a byte stream into consecutive responses; the body of each is
// taken by Content-Length (or, for the last, the rest), unless `noBody`.
std::vector<Response> parseResponses(const std::string &raw, bool noBody = false);
std::string requestText(const std::string &method, const std::string &target, const std::string &body = "",
                        bool close = true);
// Sends raw bytes on a fresh connection and reads until the server closes it.
std::vector<Response> exchange(int port, const std::string &bytes, bool noBody = false);
Response request(int port, const std::string &method, const std::string &target, const std::string &body = "");
Response get(int port, const std::string &target);
// Reads exactly one response (headers plus Content-Length bytes) from a
// connection that stays open.
std::optional<Response> readOneResponse(int fd);
// What a browser sends on a kept-alive connection.
std::string browserRequest(const std::string &target, const std::vector<std::string> &extraHeaders = {});
std::optional<std::string> gunzip(const std::string &data);
// Sends one request on an open connection and reads its whole response.
std::optional<Response> roundTrip(int fd, const std::string &request);
bool peerClosed(int fd, std::chrono::milliseconds within);
bool stillOpen(int fd);
void raiseOpenFileLimit();
// A request begun and never finished, as a stalled or hostile client leaves.
int halfSentConnection(int port);

} // namespace sitetest
