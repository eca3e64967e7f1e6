// The real Portlotse under Xvfb, its ports on pseudo-terminals: a key press,
// then a screenshot whose fields have the right colours where they were designed.
#include "pseudo_terminal.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

using namespace testsupport;

namespace {

// A child process, ended when the object goes.
class Child {
public:
    Child(std::vector<std::string> argv, const std::vector<std::string> &extraEnv, int stdoutFd = -1)
    {
        std::vector<char *> args;
        for (std::string &arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        env_ = extraEnv;
        for (char **e = environ; *e; ++e)
            env_.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env_)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // Sends `signal` and gives the exit status (-1 when it was killed by a signal).
    int Stop(int signal)
    {
        int status = 0;
        kill(pid_, signal);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    std::vector<std::string> env_;
};

int Shell(const std::string &command) { return std::system(command.c_str()); }

// Xvfb picks a free display and tells it through a pipe.
std::string StartDisplay(std::unique_ptr<Child> &xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    xvfb = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                            "1024x768x24", "-nolisten", "tcp"},
                                   std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

TEST(EndToEnd, EnterSweepsAndTheScreenShowsEachPortsColour)
{
    WinePrefix prefix;
    PseudoTerminal free1, free2, held3;
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, free2.SlavePath());
    prefix.Link(3, held3.SlavePath());
    HolderProcess other(held3.SlavePath(), HoldMode::Flock);
    ASSERT_TRUE(other.Holding());

    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";

    Child portlotse({PORTLOTSE_BINARY}, {"DISPLAY=" + display, "WINEPREFIX=" + prefix.Root().string(),
                                         "QT_QPA_PLATFORM=xcb"});
    ASSERT_TRUE(portlotse.Started());
    ASSERT_EQ(Shell(env + "timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null"), 0)
        << "the window did not appear";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Without a window manager, keys go to the window under the pointer.
    ASSERT_EQ(Shell(env + "xdotool mousemove 300 300 key Return"), 0);

    const std::string shot = (std::filesystem::path(SCREENSHOT_DIR) / "portlotse-e2e.png").string();
    // Where the designer put each field, on the screen: window at 120,154, panel at 560,48.
    const int fieldTops[] = {27, 57, 87, 120, 150, 181, 212, 243};
    const QColor green(0, 128, 0), red(255, 0, 0);
    const std::vector<QColor> expected{green, green, red, red, red, red, red, red};
    QImage image;
    bool match = false;
    for (int attempt = 0; attempt < 40 && !match; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ASSERT_EQ(Shell(env + "'" SCREENSHOT_TOOL "' '" + shot + "'"), 0);
        image.load(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        match = true;
        for (int i = 0; i < 8; ++i)
            match &= image.pixelColor(120 + 560 + 48 + 96, 154 + 48 + fieldTops[i] + 9) == expected[i];
    }
    std::printf("screenshot: %s\n", shot.c_str());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        EXPECT_EQ(image.pixelColor(120 + 560 + 48 + 96, 154 + 48 + fieldTops[i] + 9), expected[i]);
    }
    EXPECT_EQ(image.pixelColor(120 + 5, 154 + 5), QColor(255, 255, 255)) << "the window's white";

    // The rest of the window is there: red title, the logo, help texts, banner.
    auto count = [&](QRect area, auto wanted) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += wanted(image.pixelColor(x, y));
        return n;
    };
    auto reddish = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    auto dark = [](QColor c) { return c.lightness() < 100; };
    auto navy = [](QColor c) { return c.blue() > 80 && c.red() < 80 && c.green() < 90; };
    const QPoint origin(120, 154);
    EXPECT_GT(count(QRect(origin + QPoint(294, 12), QSize(428, 32)), reddish), 1000) << "title";
    EXPECT_GT(count(QRect(origin + QPoint(299, 53), QSize(178, 27)), reddish), 300) << "web address";
    EXPECT_GT(count(QRect(origin + QPoint(40, 16), QSize(220, 58)), navy), 300) << "logo";
    EXPECT_GT(count(QRect(origin + QPoint(48, 110), QSize(400, 60)), dark), 500) << "general notes";
    EXPECT_GT(count(QRect(origin + QPoint(46, 210), QSize(440, 170)), dark), 2000) << "adapter help";
    EXPECT_GT(count(QRect(origin + QPoint(100, 410), QSize(540, 15)), dark), 300) << "banner";
    EXPECT_TRUE(portlotse.Running());
}

// Runs the program to its end with `env` before it; gives its status and what it printed.
std::pair<int, std::string> RunToEnd(const std::string &env)
{
    std::FILE *run = popen((env + " timeout 20 '" PORTLOTSE_BINARY "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[512];
    while (run && std::fgets(buffer, sizeof buffer, run))
        output += buffer;
    int status = run ? pclose(run) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(EndToEnd, WithoutADisplayItSaysSoAndEndsWithStatusOne)
{
    // A folder where Qt finds a Wayland plugin (one that cannot load).
    const std::filesystem::path plugins = std::filesystem::path(SCREENSHOT_DIR) / "wayland-plugin";
    std::filesystem::create_directories(plugins);
    std::FILE *plugin = std::fopen((plugins / "libqwayland-generic.so").c_str(), "w");
    ASSERT_TRUE(plugin);
    std::fclose(plugin);
    const bool machineHasWaylandPlugin =
        std::filesystem::exists(QT_PLUGINS_DIR "/platforms/libqwayland-generic.so");
    struct Case {
        const char *what;
        std::string env;
        const char *message;
    };
    const std::string session = "env -u DISPLAY -u QT_QPA_PLATFORM -u QT_PLUGIN_PATH WAYLAND_DISPLAY=wayland-none ";
    for (const Case &c : {Case{"DISPLAY unset", "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb",
                               "Portlotse: keine Anzeige erreichbar (DISPLAY ist nicht gesetzt)\n"},
                          Case{"nobody at that display", "env -u WAYLAND_DISPLAY DISPLAY=:4711 QT_QPA_PLATFORM=xcb",
                               "Portlotse: keine Anzeige erreichbar (DISPLAY=:4711)\n"},
                          Case{"Wayland session without Qt's Wayland plugin", session,
                               "Portlotse: keine Anzeige erreichbar (X: DISPLAY ist nicht gesetzt; "
                               "Wayland: das Wayland-Modul von Qt fehlt, Paket qt6-wayland)\n"},
                          Case{"Wayland plugin there, no compositor",
                               session + "QT_QPA_PLATFORM_PLUGIN_PATH=" + plugins.string(),
                               "Portlotse: keine Anzeige erreichbar (X: DISPLAY ist nicht gesetzt; "
                               "Wayland: WAYLAND_DISPLAY=wayland-none)\n"}}) {
        SCOPED_TRACE(c.what);
        if (machineHasWaylandPlugin && c.env == session) {
            std::printf("not tried here, this machine has Qt's Wayland plugin: %s\n", c.what);
            continue;
        }
        auto [status, output] = RunToEnd(c.env);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(output, c.message) << "one clear line, no core dump";
    }
}

TEST(EndToEnd, EndSignalsReleaseTheHeldPortThroughTheNormalExit)
{
    WinePrefix prefix;
    PseudoTerminal free8;
    prefix.Link(8, free8.SlavePath());
    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Child portlotse({PORTLOTSE_BINARY}, {"DISPLAY=" + display, "WINEPREFIX=" + prefix.Root().string(),
                                             "QT_QPA_PLATFORM=xcb"});
        ASSERT_EQ(Shell(env + "timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(Shell(env + "xdotool mousemove 300 300 key Return"), 0);
        // After the sweep COM8 stays held, its exclusive flag set.
        bool held = false;
        for (int attempt = 0; attempt < 80 && !held; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            held = ExclusiveFlagIsSet(free8.SlavePath());
        }
        ASSERT_TRUE(held) << "the sweep did not claim COM8";
        EXPECT_EQ(portlotse.Stop(signal), 0) << "not the normal exit";
        EXPECT_FALSE(ExclusiveFlagIsSet(free8.SlavePath())) << "the flag outlived the program";
        EXPECT_EQ(OpenInChild(free8.SlavePath()), 0) << "another program cannot open the port";
    }
}

}  // namespace
