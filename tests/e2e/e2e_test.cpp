// The real Portlotse under Xvfb, its ports on pseudo-terminals: a key press,
// then a screenshot whose fields have the right colours where they were designed.
#include "pseudo_terminal.h"
#include "result_fields.h"
#include "stalled_fs.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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

// The test runner's own environment, which Child appends after the extra variables it is given.
extern char **environ;

using namespace testsupport;

namespace {

// A child process, ended when the object goes.
class Child {
public:
    // Builds argv and envp as null-ended arrays of pointers into strings: argv is this call's own
    // copy, and the environment is kept in env_, extra variables first, then the runner's own. A
    // stdoutFd of zero or more becomes the child's standard output. If the spawn fails, pid_ is -1
    // and Started gives false.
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
        // Only Xvfb is given a descriptor; for it, this is the write end of the pipe that carries
        // the display number.
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        // Every signal at its default, whatever the test runner ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // The set of default signals is applied only with this flag. Without it, a signal the
        // runner ignores would stay ignored in the child. Then SIGPIPE's Ignored case would pass
        // even if the program did not ignore it itself, and a SIGTERM ignored this way would not
        // end the program.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // pid_ is set to -1 explicitly on failure, so Started and the destructor see that no child
        // exists.
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        // Ends a child still owned with SIGTERM and reaps it, waiting as long as that takes. After
        // Stop, pid_ is -1, so nothing is sent.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    // Sends `signal` and gives the wait status; -1 when it had not ended
    // after `limit` (then it is killed).
    int Stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        kill(pid_, signal);
        // Polls every 10 ms without blocking. waitpid gives 0 while the child runs, and the
        // child's pid once it has ended, with status filled in.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                // Past the deadline the child is killed and reaped, so no zombie is left. The -1
                // tells the caller it did not end in time; for example, a 1 s limit on a program
                // stuck in a hung lookup.
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The child is reaped and its pid may be reused, so pid_ is cleared and the destructor
        // signals no one.
        pid_ = -1;
        return status;
    }
    void Signal(int signal) const { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }
    // True only while a non-blocking waitpid gives 0, that is while the child has not ended. A
    // child that has ended is reaped by this call.
    bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
    // The child's environment strings, kept as long as the object lives.
    std::vector<std::string> env_;
};

// Runs the command through the shell and gives std::system's raw status. Callers compare it only
// with 0, which means the command exited with 0.
int Shell(const std::string &command) { return std::system(command.c_str()); }

// Xvfb picks a free display and tells it through a pipe.
std::string StartDisplay(std::unique_ptr<Child> &xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    // The write end becomes Xvfb's standard output, and -displayfd 1 makes Xvfb write the display
    // number it chose there, ended by a newline.
    xvfb = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                                            "1024x768x24", "-nolisten", "tcp"},
                                   std::vector<std::string>{}, fds[1]);
    // The parent closes its copy of the write end, so read sees end of file if Xvfb exits without
    // writing, instead of blocking forever.
    close(fds[1]);
    std::string number;
    char c;
    // Reads one byte at a time up to the newline. For example, "99\n" gives ":99". Nothing read
    // gives "", which callers check for.
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

// Portlotse on `display`, its COM ports those of `prefix`.
std::unique_ptr<Child> StartPortlotse(const std::string &display, const WinePrefix &prefix)
{
    // QT_QPA_PLATFORM=xcb makes Qt use X, and so the Xvfb display named by DISPLAY.
    return std::make_unique<Child>(std::vector<std::string>{PORTLOTSE_BINARY},
                                   std::vector<std::string>{"DISPLAY=" + display,
                                                            "WINEPREFIX=" + prefix.Root().string(),
                                                            "QT_QPA_PLATFORM=xcb"});
}

TEST(EndToEnd, EnterSweepsAndTheScreenShowsEachPortsColour)
{
    WinePrefix prefix;
    PseudoTerminal free1, free2, held3;
    // COM1 and COM2 lead to free pseudo-terminals and COM3 to one another process holds by flock.
    // COM4 to COM8 have no link.
    prefix.Link(1, free1.SlavePath());
    prefix.Link(2, free2.SlavePath());
    prefix.Link(3, held3.SlavePath());
    HolderProcess other(held3.SlavePath(), HoldMode::Flock);
    // The holder must have its lock before Portlotse sweeps, or COM3 would come out green.
    ASSERT_TRUE(other.Holding());

    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    // Every shell command starts with this, so xdotool and the screenshot tool reach the same Xvfb
    // display. The trailing space separates it from the command.
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";

    auto portlotse = StartPortlotse(display, prefix);
    ASSERT_TRUE(portlotse->Started());
    // --sync makes xdotool wait for a window whose title matches the regular expression, with the
    // parentheses bracketed. timeout limits the wait to 20 s, and a nonzero status fails the test.
    ASSERT_EQ(Shell(env + "timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null"), 0)
        << "the window did not appear";
    // Gives the window time after it appears before the key is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Without a window manager, keys go to the window under the pointer.
    ASSERT_EQ(Shell(env + "xdotool mousemove 300 300 key Return"), 0);

    const std::string shot = (std::filesystem::path(SCREENSHOT_DIR) / "portlotse-e2e.png").string();
    // Where the designer put the window and each field.
    const TResultFields places = ReadResultFields(RESULT_FIELDS);
    // Field positions are relative to the window, and the window's to the screen. For example, a
    // window at (100, 50) and a field at (20, 300) give the screen pixel (120, 350).
    const QPoint origin(places.Window.X, places.Window.Y);
    auto field = [&](int i) { return origin + QPoint(places.Fields[i].X, places.Fields[i].Y); };
    const QColor green(0, 128, 0), red(255, 0, 0);
    // COM1 and COM2 open, so they are green. COM3 is held and COM4 to COM8 have no link, so they
    // are red.
    const std::vector<QColor> expected{green, green, red, red, red, red, red, red};
    QImage image;
    bool match = false;
    // Takes a screenshot every 250 ms, at most 40 times (about 10 s), until every field's pixel
    // has its colour, since the colours follow the key only after the sweep.
    for (int attempt = 0; attempt < 40 && !match; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        // The tool's name is joined to the command by string-literal concatenation; both it and
        // the path are single-quoted for the shell.
        ASSERT_EQ(Shell(env + "'" SCREENSHOT_TOOL "' '" + shot + "'"), 0);
        image.load(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        // match starts true, and &= clears it at the first field whose single pixel differs. The
        // colours must match exactly.
        match = true;
        for (int i = 0; i < 8; ++i)
            match &= image.pixelColor(field(i)) == expected[i];
    }
    std::printf("screenshot: %s\n", shot.c_str());
    // Each field is checked once more so a failure names its port. If all 40 attempts failed, the
    // last screenshot is the one judged.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        EXPECT_EQ(image.pixelColor(field(i)), expected[i]);
    }
    // The pixel five in from the window's corner is taken as the window's background.
    EXPECT_EQ(image.pixelColor(origin + QPoint(5, 5)), QColor(255, 255, 255)) << "the window's white";

    // The rest of the window is there: red title, the logo, help texts, banner.
    auto count = [&](QRect area, auto wanted) {
        // Counts the pixels in the area, both edges included, for which the predicate holds. For
        // example, the title's 428 by 32 area has 13696 pixels, and more than 1000 of them must be
        // reddish.
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += wanted(image.pixelColor(x, y));
        return n;
    };
    auto reddish = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    auto dark = [](QColor c) { return c.lightness() < 100; };
    auto navy = [](QColor c) { return c.blue() > 80 && c.red() < 80 && c.green() < 90; };
    EXPECT_GT(count(QRect(origin + QPoint(294, 12), QSize(428, 32)), reddish), 1000) << "title";
    EXPECT_GT(count(QRect(origin + QPoint(299, 53), QSize(178, 27)), reddish), 300) << "web address";
    EXPECT_GT(count(QRect(origin + QPoint(40, 16), QSize(220, 58)), navy), 300) << "logo";
    EXPECT_GT(count(QRect(origin + QPoint(48, 110), QSize(400, 60)), dark), 500) << "general notes";
    EXPECT_GT(count(QRect(origin + QPoint(46, 210), QSize(440, 170)), dark), 2000) << "adapter help";
    EXPECT_GT(count(QRect(origin + QPoint(100, 410), QSize(540, 15)), dark), 300) << "banner";
    // The sweep and the screenshots did not end the program; the Child destructor ends it when the
    // test ends.
    EXPECT_TRUE(portlotse->Running());
}

// Runs the program to its end with `env` before it; gives its status and what it printed.
std::pair<int, std::string> RunToEnd(const std::string &env)
{
    // popen runs the line through the shell with stderr joined to stdout. timeout ends a program
    // that does not end by itself after 20 s.
    std::FILE *run = popen((env + " timeout 20 '" PORTLOTSE_BINARY "' 2>&1").c_str(), "r");
    std::string output;
    char buffer[512];
    while (run && std::fgets(buffer, sizeof buffer, run))
        output += buffer;
    // pclose gives a wait status. A program killed by a signal, or a popen that failed, gives -1
    // through the WIFEXITED check.
    int status = run ? pclose(run) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(EndToEnd, WithoutADisplayItSaysSoAndEndsWithStatusOne)
{
    // A folder where Qt finds a Wayland plugin (one that cannot load).
    const std::filesystem::path plugins = std::filesystem::path(SCREENSHOT_DIR) / "wayland-plugin";
    // The last case points Qt at this folder, and its expected message names the compositor rather
    // than the missing module.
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
    // env -u removes the variables from the program's environment. The program then has no X
    // display, no platform forced, and only this Wayland name to try.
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
        // Only the case whose env is exactly session is skipped. The fourth case has the plugin
        // path appended and always runs.
        if (machineHasWaylandPlugin && c.env == session) {
            std::printf("not tried here, this machine has Qt's Wayland plugin: %s\n", c.what);
            continue;
        }
        auto [status, output] = RunToEnd(c.env);
        // Status 1 and exactly this one line on stdout or stderr; any further output, such as a Qt
        // warning, fails the case.
        EXPECT_EQ(status, 1);
        EXPECT_EQ(output, c.message) << "one clear line, no core dump";
    }
}

// Waits for Portlotse's window, sweeps with the keyboard, and waits until the
// pseudo-terminal `port` is held with its exclusive flag set; false when it never is.
bool SweepUntilHeld(const std::string &env, const std::string &port)
{
    if (Shell(env + "timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null") != 0)
        return false;
    // Gives the window time after it appears before the pointer is moved and Return sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (Shell(env + "xdotool mousemove 300 300 key Return") != 0)
        return false;
    // Up to 80 checks 50 ms apart, about 4 s, for the program to open the port and set its
    // exclusive flag.
    for (int attempt = 0; attempt < 80; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ExclusiveFlagIsSet(port))
            return true;
    }
    return false;
}

TEST(EndToEnd, EndSignalsReleaseTheHeldPortThroughTheNormalExit)
{
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the crash cases leave no core files behind
    WinePrefix prefix;
    PseudoTerminal free8;
    prefix.Link(8, free8.SlavePath());
    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";
    // Normal ends with exit status 0, Ignored keeps the program running and holding the port, and
    // Crash kills it with the signal itself.
    enum class End { Normal, Ignored, Crash };
    struct Case {
        int signal;
        End end;
    };
    for (const Case &c : {Case{SIGTERM, End::Normal}, Case{SIGINT, End::Normal}, Case{SIGHUP, End::Normal},
                          Case{SIGQUIT, End::Normal}, Case{SIGUSR1, End::Normal}, Case{SIGUSR2, End::Normal},
                          Case{SIGALRM, End::Normal}, Case{SIGVTALRM, End::Normal}, Case{SIGPROF, End::Normal},
                          Case{SIGXCPU, End::Normal}, Case{SIGXFSZ, End::Normal}, Case{SIGRTMIN, End::Normal},
                          Case{SIGPIPE, End::Ignored}, Case{SIGSEGV, End::Crash}, Case{SIGABRT, End::Crash}}) {
        SCOPED_TRACE(strsignal(c.signal));
        // A fresh Portlotse for each signal, on the same display and prefix. The one before was
        // ended by Stop.
        auto portlotse = StartPortlotse(display, prefix);
        // After the sweep COM8 stays held, its exclusive flag set.
        ASSERT_TRUE(SweepUntilHeld(env, free8.SlavePath())) << "the sweep did not claim COM8";
        int status = 0;
        if (c.end == End::Ignored) {
            // The ignored signal is sent, then SIGTERM ends the program, so the checks below apply
            // to it as to the other cases.
            portlotse->Signal(c.signal);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(portlotse->Running()) << "an ignored signal ended the program";
            EXPECT_TRUE(ExclusiveFlagIsSet(free8.SlavePath())) << "an ignored signal let the port go";
            status = portlotse->Stop(SIGTERM);
        } else {
            // Stop waits up to 10 s. A program still running is killed, gives -1, and fails the
            // status check.
            status = portlotse->Stop(c.signal);
        }
        // The crash must end the program with that very signal, not with an exit.
        if (c.end == End::Crash)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "did not die of the crash";
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the normal exit";
        // Whatever the end, crash included, the exclusive flag must be gone and another process
        // must open the port with result 0.
        EXPECT_FALSE(ExclusiveFlagIsSet(free8.SlavePath())) << "the flag outlived the program";
        EXPECT_EQ(OpenInChild(free8.SlavePath()), 0) << "another program cannot open the port";
        // The flag is cleared for the next case, so one failing signal does not carry over to the
        // rest.
        ClearExclusiveFlag(free8.SlavePath());
    }
}

// Whether a thread of process `pid` waits in the kernel for a FUSE server.
bool HasThreadWaitingOnFuse(pid_t pid)
{
    // /proc/<pid>/task has one folder per thread, and each thread's wchan names the kernel
    // function it sleeps in.
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    // Because the error is passed in, a process that is gone gives no entries instead of an
    // exception, and the answer is false.
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::FILE *wchan = std::fopen((task.path() / "wchan").c_str(), "r");
        char text[128] = {};
        // A thread that ended after the listing has no wchan to open and is skipped.
        if (!wchan)
            continue;
        const std::size_t length = std::fread(text, 1, sizeof text - 1, wchan);
        std::fclose(wchan);
        const std::string where(text, length);
        // A name containing fuse, or exactly request_wait_answer, counts as waiting on a FUSE
        // server.
        if (where.find("fuse") != std::string::npos || where == "request_wait_answer")
            return true;
    }
    return false;
}

TEST(EndToEnd, AnEndSignalEndsTheProgramWhileALookupOfTheSweepHangs)
{
    StallingFolder stalled;
    if (!stalled.Mounted())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    WinePrefix prefix;
    PseudoTerminal free1;
    prefix.Link(1, free1.SlavePath());
    // COM3's link points into the FUSE folder, so resolving COM3 looks up a name there.
    prefix.Link(3, stalled.Path() / "ttyUSB0");
    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";
    struct Case {
        const char *what;
        std::vector<std::string> env;
    };
    const std::string stalledPath = stalled.Path().string();
    // Each case puts a different lookup on the stalled folder: COM3's link target, the prefix
    // itself, or HOME with WINEPREFIX set to empty.
    for (const Case &c : {Case{"COM3's link into it", {"WINEPREFIX=" + prefix.Root().string()}},
                          Case{"WINEPREFIX on it", {"WINEPREFIX=" + stalledPath}},
                          Case{"HOME on it, no WINEPREFIX", {"WINEPREFIX=", "HOME=" + stalledPath}}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> programEnv = c.env;
        programEnv.insert(programEnv.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
        // A Child on the stack; its destructor ends the program at the end of each case if Stop
        // did not.
        Child portlotse({PORTLOTSE_BINARY}, programEnv);
        ASSERT_EQ(Shell(env + "timeout 20 xdotool search --sync --name 'Portlotse [(]RS232 Diagnostik[)]' >/dev/null"), 0)
            << "the window did not appear";
        // Stopped only now: Qt reads its own files under HOME while it starts.
        stalled.Stall();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(Shell(env + "xdotool mousemove 300 300 key Return"), 0);
        bool hanging = false;
        // Up to 200 checks 5 ms apart, about 1 s, for a thread of the program to block in the FUSE
        // file system after Return.
        for (int attempt = 0; attempt < 200 && !hanging; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hanging = HasThreadWaitingOnFuse(portlotse.Pid());
        }
        EXPECT_TRUE(hanging) << "no lookup ever hung: the test proves nothing";
        // SIGTERM must end the program within 1 s while that lookup still hangs. A result of -1
        // means it had to be killed.
        const int status = portlotse.Stop(SIGTERM, std::chrono::seconds(1));
        EXPECT_NE(status, -1) << "SIGTERM did not end the program within a second";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the normal exit";
        // Resumed so the blocked lookups return and the folder serves the next case.
        stalled.Resume();
    }
}

TEST(EndToEnd, AStalledFileSystemUnderDevHangsNeitherTheSweepNorTheEnd)
{
    WinePrefix prefix;
    PseudoTerminal held1, free8;
    prefix.Link(1, held1.SlavePath());
    prefix.Link(8, free8.SlavePath());
    std::unique_ptr<Child> xvfb;
    const std::string display = StartDisplay(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const std::string env = "DISPLAY=" + display + " QT_QPA_PLATFORM=xcb ";
    auto portlotse = StartPortlotse(display, prefix);
    // Goes first when the test ends, so that a program stuck on it is let go.
    StalledFsHolder holder(held1.SlavePath());
    if (!holder.Holding())
        GTEST_SKIP() << "no FUSE file system could be mounted here (needs root and /dev/fuse)";
    // From here, COM1's holder sits on a stalled file system.
    holder.Stall();
    // COM8 comes after COM1 in the sweep, so its flag shows the sweep got past COM1.
    ASSERT_TRUE(SweepUntilHeld(env, free8.SlavePath()))
        << "the sweep did not get past COM1's holder on the stalled file system";
    // OpenInChild giving 0 means another process could still open COM1, so the sweep left it
    // alone.
    EXPECT_EQ(OpenInChild(held1.SlavePath()), 0) << "COM1, held, was claimed";
    // A second sweep, ended by SIGTERM while it runs or just after.
    ASSERT_EQ(Shell(env + "xdotool key Return"), 0);
    const int status = portlotse->Stop(SIGTERM, std::chrono::seconds(5));
    EXPECT_NE(status, -1) << "SIGTERM did not end the program";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not the normal exit";
    // The normal exit must release COM8 even when it ends a second sweep.
    EXPECT_FALSE(ExclusiveFlagIsSet(free8.SlavePath())) << "the flag outlived the program";
}

}  // namespace
