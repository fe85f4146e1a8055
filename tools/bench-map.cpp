// Time from exec to the X server mapping a program's window, as the X server
// itself reports it: a client that listens to the root window's substructure
// events starts each program and takes the time of the MapNotify event for
// the first window that carries the program's process id (_NET_WM_PID).
// Programs are run in turn, round after round, so a busy moment of the
// machine falls on all of them alike.
//   qcy_bench_map ROUNDS PROGRAM [PROGRAM...]
// Prints each program's median, lowest and highest time in milliseconds.
#include "platform/XAtom.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The process id a window names, or 0.
pid_t windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = pid_t(*static_cast<const uint32_t *>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

// Starts program and returns the milliseconds until one of its windows was
// mapped, or a negative number when none was within 30 s.
double timeToMap(xcb_connection_t *connection, xcb_atom_t pidAtom, const char *program)
{
    // Events from an earlier program are of no interest.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(connection))
        std::free(stale);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    double ms = -1;
    const int fd = xcb_get_file_descriptor(connection);
    while (ms < 0 && Clock::now() - start < std::chrono::seconds(30)) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        const Clock::time_point at = Clock::now();
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // The window manager's frame names no process; without one,
            // the program's own window is the root's child.
            if (!map->override_redirect && windowPid(connection, map->window, pidAtom) == child)
                ms = std::chrono::duration<double, std::milli>(at - start).count();
        }
        std::free(event);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROUNDS PROGRAM [PROGRAM...]\n", argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot open the X display\n", argv[0]);
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = InternAtom(connection, "_NET_WM_PID");
    xcb_flush(connection);

    const int programs = argc - 2;
    std::vector<std::vector<double>> times(programs);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < programs; ++i) {
            const double ms = timeToMap(connection, pidAtom, argv[2 + i]);
            if (ms < 0)
                std::fprintf(stderr, "%s: no window mapped\n", argv[2 + i]);
            else
                times[i].push_back(ms);
        }
    }
    for (int i = 0; i < programs; ++i) {
        std::vector<double> &t = times[i];
        if (t.empty())
            continue;
        std::sort(t.begin(), t.end());
        std::printf("%-40s median %7.1f ms  lowest %7.1f  highest %7.1f  (%zu runs)\n", argv[2 + i],
                    t[t.size() / 2], t.front(), t.back(), t.size());
    }
    xcb_disconnect(connection);
    return 0;
}
