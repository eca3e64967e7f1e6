// Start to first painted frame and peak memory of Portlotse, each against a
// bare Qt window with the same widgets, on one Xvfb.
// The first frame is the first damage the X server reports on a window the
// program creates after which the first result field shows its yellow where
// it was designed: watched through X events, not by polling the screen, so
// that the watcher takes no time from the program it measures.
#include "result_fields.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double startupMs;
    long peakKb;
};

long PeakKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

class Watcher {
public:
    // `x`, `y`: the first result field's point on the screen.
    Watcher(int x, int y) : x_(static_cast<int16_t>(x)), y_(static_cast<int16_t>(y))
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "startup_bench: no X display\n");
            std::exit(2);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            std::fprintf(stderr, "startup_bench: the X server has no DAMAGE extension\n");
            std::exit(2);
        }
        damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Watcher() { xcb_disconnect(connection_); }

    // Waits for the first damage to a window made since the last call;
    // false after `limit`.
    bool FirstFrame(Clock::duration limit)
    {
        const auto end = Clock::now() + limit;
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
                const int type = event->response_type & 0x7F;
                if (type == XCB_CREATE_NOTIFY) {
                    auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                    xcb_damage_create(connection_, xcb_generate_id(connection_), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    // Wine draws into windows inside its top-level one: follow them too.
                    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
                    xcb_change_window_attributes(connection_, created->window, XCB_CW_EVENT_MASK, &mask);
                    xcb_flush(connection_);
                }
                if (type == damageEvent_) {
                    const xcb_damage_damage_t damage = reinterpret_cast<xcb_damage_notify_event_t *>(event)->damage;
                    free(event);
                    if (FieldIsYellow())
                        return true;
                    // Not yet the painted frame: report the next damage too.
                    xcb_damage_subtract(connection_, damage, XCB_NONE, XCB_NONE);
                    xcb_flush(connection_);
                    continue;
                }
                free(event);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    // Drops whatever the last program's windows reported.
    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            free(event);
    }

private:
    // Both windows put their first field at the same place of the screen.
    bool FieldIsYellow()
    {
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x_, y_, 1, 1, ~0u), nullptr);
        if (!image)
            return false;
        const uint8_t *pixel = xcb_get_image_data(image);  // blue, green, red at 24 bits
        const bool yellow = xcb_get_image_data_length(image) >= 3 && pixel[0] == 0 && pixel[1] == 255 && pixel[2] == 255;
        free(image);
        return yellow;
    }

    int16_t x_, y_;
    xcb_connection_t *connection_;
    xcb_window_t root_;
    int damageEvent_ = 0;
};

// A Windows program runs under Wine.
bool IsWindowsProgram(const std::string &program)
{
    return program.size() > 4 && program.compare(program.size() - 4, 4, ".exe") == 0;
}

Sample Start(const char *program, Watcher &watcher)
{
    char wine[] = "/usr/lib/wine/wine64";
    char *native[] = {const_cast<char *>(program), nullptr};
    char *underWine[] = {wine, const_cast<char *>(program), nullptr};
    char **argv = IsWindowsProgram(program) ? underWine : native;
    watcher.Drain();
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    if (!watcher.FirstFrame(std::chrono::seconds(20))) {
        std::fprintf(stderr, "%s showed no window\n", program);
        std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long peak = PeakKb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return {ms, peak};
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PORTLOTSE BARE_WINDOW [RUNS [DX,DY]] (on an X display)\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 31;
    int dx = 0, dy = 0;
    if (argc > 4 && std::sscanf(argv[4], "%d,%d", &dx, &dy) != 2) {
        std::fprintf(stderr, "startup_bench: the offset is DX,DY\n");
        return 2;
    }
    // The offset is where the client area lies from the window's designed
    // place (a frame drawn by Wine moves it).
    const TResultFields places = ReadResultFields(RESULT_FIELDS);
    Watcher watcher(places.Window.X + dx + places.Fields[0].X, places.Window.Y + dy + places.Fields[0].Y);
    std::vector<double> ours, bare, oursKb, bareKb;
    for (int i = 0; i < runs; ++i) {
        // The two take turns, so that both see the same machine.
        Sample a = Start(argv[1], watcher);
        Sample b = Start(argv[2], watcher);
        ours.push_back(a.startupMs);
        oursKb.push_back(static_cast<double>(a.peakKb));
        bare.push_back(b.startupMs);
        bareKb.push_back(static_cast<double>(b.peakKb));
    }
    const char *prefix = IsWindowsProgram(argv[1]) ? "win_" : "";
    std::printf("%sstartup_ms: %.1f\n", prefix, Median(ours));
    std::printf("%sbare_startup_ms: %.1f\n", prefix, Median(bare));
    std::printf("%srss_kb: %.0f\n", prefix, Median(oursKb));
    std::printf("%sbare_rss_kb: %.0f\n", prefix, Median(bareKb));
    std::printf("%sstartup_vs_bare: %.2f\n", prefix, Median(ours) / Median(bare));
    std::printf("%srss_vs_bare: %.2f\n", prefix, Median(oursKb) / Median(bareKb));
    return 0;
}
