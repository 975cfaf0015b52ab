// Start-up of the built program against a bare Qt Widgets window of the same
// size, seen from outside: each is started again and again on a private Xvfb,
// and the time from the start of the process to the X server's map
// notification of its first top-level window is taken (medians). The program
// starts warm (its folder holds the database of an earlier run) and first
// (an empty folder). Then the peak resident memory of the headless demo walk
// (scripts/demo.sh) against the bare window's.
//   bench_startup [--runs N] [--no-demo] [--program PATH]
//   bench_startup [--runs N] --windows DEPLOY-FOLDER BARE-WINDOW.exe
// --program measures another build of the program (Google Benchmark flags are ignored).
// --windows measures the Windows build's program folder under Wine against the bare window
// cross-built the same way (scripts/bench.sh passes them where ./zelvo.sh windows left them).

#include "RatioReporter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

// A start here varies by a few milliseconds from one to the next (the machine, the X server); the
// median of 25 moves far less between runs of the benchmark than one of 15.
constexpr int KDefaultRuns = 25;
// A window that is not on screen by then counts as a failed start.
constexpr int KMapTimeoutMs = 30000;
// The program is left running this long after its window shows, so that its
// first activation (database, login frame) ends before it is asked to close.
constexpr int KSettleMs = 1500;
constexpr int KCloseTimeoutMs = 10000;

[[noreturn]] void Fail(const std::string& AText)
{
    throw std::runtime_error(AText);
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const size_t n = AValues.size();
    return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// Starts AArgv in ADir with AEnv added to this process's environment; output goes to ALog.
pid_t Spawn(const std::vector<std::string>& AArgv, const fs::path& ADir,
            const std::vector<std::pair<std::string, std::string>>& AEnv, const fs::path& ALog)
{
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork failed");
    if (pid > 0)
        return pid;
    for (const auto& [name, value] : AEnv)
        setenv(name.c_str(), value.c_str(), 1);
    const int out = open(ALog.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (chdir(ADir.c_str()) != 0)
        _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : AArgv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// A private X server, found by its display number.
class TXvfb
{
public:
    TXvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            Fail("pipe failed");
        FPid = fork();
        if (FPid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1320x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            Fail("Xvfb did not start (is it installed?)");
        FDisplay = ":" + number;
    }
    ~TXvfb()
    {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

// Watches the root window for top-level windows being mapped, and closes them
// as a window manager would.
class TMapWatcher
{
public:
    explicit TMapWatcher(const std::string& ADisplay)
    {
        FConnection = xcb_connect(ADisplay.c_str(), nullptr);
        if (xcb_connection_has_error(FConnection))
            Fail("cannot connect to the X server " + ADisplay);
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        FProtocols = Atom("WM_PROTOCOLS");
        FDeleteWindow = Atom("WM_DELETE_WINDOW");
        xcb_flush(FConnection);
    }
    ~TMapWatcher() { xcb_disconnect(FConnection); }
    TMapWatcher(const TMapWatcher&) = delete;
    TMapWatcher& operator=(const TMapWatcher&) = delete;

    // Forgets the notifications of earlier runs.
    void Drain()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection))
            std::free(e);
    }

    // The next top-level window mapped within ATimeoutMs; 0 when none was.
    xcb_window_t WaitForMap(int ATimeoutMs)
    {
        const auto end = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
        while (TClock::now() < end) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection)) {
                xcb_window_t window = 0;
                if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    // Menus and tool tips do not count: they bypass the window manager.
                    if (!map->override_redirect)
                        window = map->window;
                }
                std::free(e);
                if (window)
                    return window;
            }
            if (xcb_connection_has_error(FConnection))
                Fail("lost the X server");
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now());
            pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::max<long>(1, left.count())));
        }
        return 0;
    }

    void Close(xcb_window_t AWindow)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = AWindow;
        message.type = FProtocols;
        message.data.data32[0] = FDeleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(FConnection, 0, AWindow, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(FConnection);
    }

private:
    xcb_atom_t Atom(const char* AName)
    {
        const auto cookie = xcb_intern_atom(FConnection, 0, static_cast<uint16_t>(std::strlen(AName)), AName);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(FConnection, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
    xcb_atom_t FProtocols = XCB_ATOM_NONE;
    xcb_atom_t FDeleteWindow = XCB_ATOM_NONE;
};

// Waits for APid to end within ATimeoutMs, else kills it; its peak resident memory in KB.
long Reap(pid_t APid, int ATimeoutMs)
{
    const auto end = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
    int status = 0;
    rusage usage{};
    while (wait4(APid, &status, WNOHANG, &usage) == 0) {
        if (TClock::now() >= end) {
            kill(APid, SIGKILL);
            wait4(APid, &status, 0, &usage);
            break;
        }
        usleep(10000);
    }
    return usage.ru_maxrss;
}

struct TStart
{
    double Ms = 0;
    long PeakKb = 0;
};

class TStarter
{
public:
    TStarter(const TXvfb& AXvfb, TMapWatcher& AWatcher, fs::path AWork)
        : FXvfb(AXvfb), FWatcher(AWatcher), FWork(std::move(AWork))
    {
    }

    // Starts AProgram in ADir, takes the time to its first window, lets it
    // settle and closes it. All programs share one user: one home folder,
    // whose caches (fonts and the like) the first run fills.
    TStart Run(const fs::path& AProgram, const fs::path& ADir) { return Run({AProgram.string()}, ADir, {}); }

    // The same for the command ACommand with AEnv added (Wine and its settings).
    TStart Run(const std::vector<std::string>& ACommand, const fs::path& ADir,
               const std::vector<std::pair<std::string, std::string>>& AEnv)
    {
        fs::create_directories(ADir);
        fs::create_directories(FWork / "home");
        fs::create_directories(FWork / "runtime");
        fs::permissions(FWork / "runtime", fs::perms::owner_all);
        std::vector<std::pair<std::string, std::string>> env = {
            {"DISPLAY", FXvfb.Display()},        {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", (FWork / "home").string()}, {"XDG_RUNTIME_DIR", (FWork / "runtime").string()},
            {"LC_ALL", "de_DE.UTF-8"},           {"LANG", "de_DE.UTF-8"}};
        env.insert(env.end(), AEnv.begin(), AEnv.end());
        const std::string name = fs::path(ACommand.back()).filename().string();
        FWatcher.Drain();
        const auto start = TClock::now();
        const pid_t pid = Spawn(ACommand, ADir, env, FWork / "programs.log");
        const xcb_window_t window = FWatcher.WaitForMap(KMapTimeoutMs);
        const auto shown = TClock::now();
        if (!window) {
            Reap(pid, 0);
            Fail(name + " showed no window (output in " + (FWork / "programs.log").string() + ")");
        }
        usleep(KSettleMs * 1000);
        FWatcher.Close(window);
        TStart result;
        result.PeakKb = Reap(pid, KCloseTimeoutMs);
        result.Ms = std::chrono::duration<double, std::milli>(shown - start).count();
        return result;
    }

private:
    const TXvfb& FXvfb;
    TMapWatcher& FWatcher;
    fs::path FWork;
};

// A folder holding the program under its own name, as an installation would:
// a hard link where the file system allows it, else a copy.
fs::path Install(const fs::path& AProgram, const fs::path& ADir)
{
    fs::create_directories(ADir);
    const fs::path target = ADir / AProgram.filename();
    std::error_code error;
    fs::create_hard_link(AProgram, target, error);
    if (error)
        fs::copy_file(AProgram, target);
    return target;
}

// Runs ACommand to its end.
void RunToEnd(const std::vector<std::string>& ACommand, const fs::path& ADir,
              const std::vector<std::pair<std::string, std::string>>& AEnv, const fs::path& ALog)
{
    int status = 0;
    waitpid(Spawn(ACommand, ADir, AEnv, ALog), &status, 0);
}

// A copy of the folder AFrom made of hard links where the file system allows them.
void LinkFolder(const fs::path& AFrom, const fs::path& ATo)
{
    std::error_code error;
    fs::copy(AFrom, ATo, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
    if (error)
        fs::copy(AFrom, ATo, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// The Windows program under Wine against the bare window cross-built the same way, each from a
// program folder of its own (the deploy folder's files) in one Wine prefix whose server keeps
// running between the starts, as on a desktop where Windows is already up. Warm starts: the
// program's folder holds the database of an earlier run.
void WindowsStartup(TStarter& AStarter, const std::string& ADisplay, const fs::path& AWork,
                    const fs::path& ADeploy, const fs::path& ABare, int ARuns)
{
    const fs::path programDir = AWork / "windows-program";
    const fs::path bareDir = AWork / "windows-bare";
    LinkFolder(ADeploy, programDir);
    LinkFolder(ADeploy, bareDir);
    fs::copy_file(ABare, bareDir / ABare.filename());
    // Wine's desktop process, which the prefix's first start begins, holds the X connection of
    // every program after it: it needs the display from the start.
    const std::vector<std::pair<std::string, std::string>> env = {
        {"DISPLAY", ADisplay},          {"WINEPREFIX", (AWork / "wine").string()},
        {"WINEDEBUG", "-all"},          {"WINEDLLOVERRIDES", "winedbg.exe=d"},
        {"QT_QPA_PLATFORM", "windows"}, {"HOME", (AWork / "home").string()}};
    const fs::path log = AWork / "wine.log";
    RunToEnd({"wineboot", "--init"}, AWork, env, log);
    RunToEnd({"wineserver", "-p"}, AWork, env, log);
    const std::vector<std::string> bare = {"wine", (bareDir / ABare.filename()).string()};
    const std::vector<std::string> program = {"wine", (programDir / "zelvo.exe").string()};
    AStarter.Run(bare, bareDir, env);
    AStarter.Run(program, programDir, env);
    std::vector<double> bareMs, programMs;
    for (int i = 0; i < ARuns; ++i) {
        bareMs.push_back(AStarter.Run(bare, bareDir, env).Ms);
        programMs.push_back(AStarter.Run(program, programDir, env).Ms);
    }
    RunToEnd({"wineserver", "-k"}, AWork, env, log);
    std::printf("under Wine, start to first window, median of %d: bare window %.0f ms, warm start %.0f ms\n",
                ARuns, Median(bareMs), Median(programMs));
    zelvo::ReportRatio("Windows warm start under Wine vs bare window", Median(programMs) / Median(bareMs),
                       2.0, "medians of " + std::to_string(ARuns) + " starts");
}

// The peak resident memory in KB of the headless demo walk; 0 when it failed.
long DemoWalkPeakKb(const fs::path& AWork)
{
    const fs::path peak = AWork / "demo-peak-kb";
    const fs::path shots = AWork / "demo-shots";
    fs::create_directories(shots);
    const std::vector<std::pair<std::string, std::string>> env = {{"ZELVO_DEMO_PEAK_RSS", peak.string()},
                                                                  {"ZELVO_DEMO_SHOTS", shots.string()}};
    // The walk runs headless, on an X server of its own.
    unsetenv("DISPLAY");
    const pid_t pid = Spawn({"bash", ZELVO_DEMO_SCRIPT, ZELVO_BUILD_DIR}, AWork, env, AWork / "demo.log");
    int status = 0;
    waitpid(pid, &status, 0);
    long kb = 0;
    std::ifstream(peak) >> kb;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || kb <= 0) {
        std::fprintf(stderr, "bench_startup: the demo walk failed, its output:\n");
        std::ifstream log(AWork / "demo.log");
        for (std::string line; std::getline(log, line);)
            std::fprintf(stderr, "  %s\n", line.c_str());
        return 0;
    }
    return kb;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = KDefaultRuns;
    bool demo = true;
    fs::path program = ZELVO_PROGRAM;
    fs::path windowsDeploy, windowsBare;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
            program = argv[++i];
        else if (std::strcmp(argv[i], "--no-demo") == 0)
            demo = false;
        else if (std::strcmp(argv[i], "--windows") == 0 && i + 2 < argc) {
            windowsDeploy = argv[++i];
            windowsBare = argv[++i];
        }
    }

    const fs::path bare = ZELVO_BARE_WINDOW;
    char pattern[] = "/tmp/zelvo-startup.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("bench_startup");
        return 1;
    }
    const fs::path work = pattern;
    // Program folders next to the build's program, so that hard links work.
    const fs::path installs =
        fs::path(ZELVO_PROGRAM).parent_path() / ("startup-runs" + work.filename().string());

    int result = 0;
    try {
        TXvfb xvfb;
        TMapWatcher watcher(xvfb.Display());
        TStarter starter(xvfb, watcher, work);
        if (!windowsDeploy.empty()) {
            WindowsStartup(starter, xvfb.Display(), work, windowsDeploy, windowsBare, runs);
            fs::remove_all(work);
            return 0;
        }

        const fs::path warmDir = installs / "warm";
        const fs::path warmProgram = Install(program, warmDir);
        // The warm folder gets its database, and the user's caches their
        // content, from runs that are not counted.
        starter.Run(bare, work / "bare");
        starter.Run(warmProgram, warmDir);

        std::vector<double> bareMs, warmMs, firstMs;
        std::vector<double> barePeak;
        for (int i = 0; i < runs; ++i) {
            const TStart b = starter.Run(bare, work / "bare");
            bareMs.push_back(b.Ms);
            barePeak.push_back(static_cast<double>(b.PeakKb));
            warmMs.push_back(starter.Run(warmProgram, warmDir).Ms);
            const fs::path firstDir = installs / ("first" + std::to_string(i));
            firstMs.push_back(starter.Run(Install(program, firstDir), firstDir).Ms);
            fs::remove_all(firstDir);
        }
        const double bareMedian = Median(bareMs);
        std::printf("start to first window, median of %d: bare window %.0f ms, warm start %.0f ms, "
                    "first start %.0f ms\n",
                    runs, bareMedian, Median(warmMs), Median(firstMs));
        const std::string runsText = "medians of " + std::to_string(runs) + " starts";
        zelvo::ReportRatio("warm start vs bare window", Median(warmMs) / bareMedian, 1.6, runsText);
        zelvo::ReportRatio("first start vs bare window", Median(firstMs) / bareMedian, 1.6, runsText);

        if (demo) {
            const long demoKb = DemoWalkPeakKb(work);
            const double bareKb = Median(barePeak);
            std::printf("peak resident memory: demo walk %ld KB, bare window %.0f KB\n", demoKb, bareKb);
            zelvo::ReportRatio("demo walk peak memory vs bare window", demoKb > 0 ? demoKb / bareKb : -1, 2.0,
                               "peak resident set");
            if (demoKb <= 0)
                result = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        result = 1;
    }
    std::error_code ignored;
    fs::remove_all(installs, ignored);
    fs::remove_all(work, ignored);
    return result;
}
