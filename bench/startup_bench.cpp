// Start to first painted frame and peak memory of Portlotse, each against a
// bare Qt window with the same widgets, on one Xvfb.
// The frame counts as painted when the first result field shows its yellow
// at its designed place on the screen.
#include "bench_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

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

bool FieldIsYellow(QScreen *screen)
{
    const QImage pixel = screen->grabWindow(0, 120 + 560 + 48 + 96, 154 + 48 + 27 + 9, 1, 1).toImage();
    return !pixel.isNull() && pixel.pixelColor(0, 0) == QColor(255, 255, 0);
}

Sample Start(const char *program, QScreen *screen)
{
    char *argv[] = {const_cast<char *>(program), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    while (!FieldIsYellow(screen)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
            std::fprintf(stderr, "%s showed no window\n", program);
            std::exit(1);
        }
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long peak = PeakKb(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // The next run must not see this one's window.
    while (FieldIsYellow(screen))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORTLOTSE BARE_WINDOW (on an X display)\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    const int runs = 31;
    std::vector<double> ours, bare, oursKb, bareKb;
    for (int i = 0; i < runs; ++i) {
        Sample a = Start(argv[1], screen);
        Sample b = Start(argv[2], screen);
        ours.push_back(a.startupMs);
        oursKb.push_back(static_cast<double>(a.peakKb));
        bare.push_back(b.startupMs);
        bareKb.push_back(static_cast<double>(b.peakKb));
    }
    std::printf("startup_ms: %.1f\n", Median(ours));
    std::printf("bare_startup_ms: %.1f\n", Median(bare));
    std::printf("rss_kb: %.0f\n", Median(oursKb));
    std::printf("bare_rss_kb: %.0f\n", Median(bareKb));
    std::printf("startup_vs_bare: %.2f\n", Median(ours) / Median(bare));
    std::printf("rss_vs_bare: %.2f\n", Median(oursKb) / Median(bareKb));
    return 0;
}
