// Resident memory of the game in a battle: runs the real `tanks` program on the training map
// for N frames, drawn off-screen (the software renderer, as screenshots are) and, when there is
// a display, in a window (N frames at the display's rate), and prints its resident size at
// battle start and its peak (the kernel's high-water mark) beside the goal.
//
//   bench_battle_memory [frames] [program]
//
// frames: default 1800, 30 s of battle; program: default this build's tanks (another build's,
// to compare).
//
// The runs keep their settings and accounts database in a temporary folder, removed after.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double GOAL_MB = 150;
constexpr double START_SECONDS = 2;  // "battle start": the map built and the first frames drawn

// VmRSS of a process in MB; negative when it cannot be read.
double StatusMb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    return -1;
}

struct Run {
    bool ok = false;
    double startMb = -1, peakMb = -1, seconds = 0;
};

Run Measure(std::vector<std::string> args, const std::filesystem::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("XDG_DATA_HOME=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    auto pointers = [](std::vector<std::string>& v) {
        std::vector<char*> p;
        for (auto& s : v) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    auto argv = pointers(args), envp = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    auto begin = std::chrono::steady_clock::now();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_battle_memory: cannot start %s\n", argv[0]);
        return run;
    }
    // The peak is the kernel's account of the ended process; the size at start is sampled.
    int status = 0;
    struct rusage usage {};
    for (;;) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (run.startMb < 0 && elapsed >= START_SECONDS) run.startMb = StatusMb(pid, "VmRSS");
        if (elapsed > 120) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "bench_battle_memory: %s ran over 120 s\n", argv[0]);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void Print(const char* what, int frames, const Run& run) {
    if (!run.ok) {
        std::printf("  %-10s failed\n", what);
        return;
    }
    std::printf(
        "  %-10s %5d frames in %5.1f s: at start %6.1f MB, peak %6.1f MB (goal <= %.0f MB)%s\n",
        what, frames, run.seconds, run.startMb, run.peakMb, GOAL_MB,
        run.peakMb > GOAL_MB ? "  OVER" : "");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 1800;
    if (frames < 1) frames = 1800;
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path() / "tanks-memory-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "bench_battle_memory: no temporary folder\n");
        return 1;
    }
    std::filesystem::path home = pattern;
    const std::string tanks = argc > 2 ? argv[2] : TANKS_BINARY, n = std::to_string(frames);
    std::printf("battle_memory: resident size of tanks on the training map\n");
    Run offscreen = Measure({tanks, "--scene", "training", "--screenshot",
                             (home / "battle.png").string(), "--frames", n},
                            home);
    Print("off-screen", frames, offscreen);
    bool windowed = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
    Run window;
    if (windowed) {
        window = Measure({tanks, "--scene", "training", "--frames", n}, home);
        Print("window", frames, window);
    } else {
        std::printf("  window     skipped: no display (run under xvfb-run to measure it)\n");
    }
    std::filesystem::remove_all(home, ec);
    return offscreen.ok && (!windowed || window.ok) ? 0 : 1;
}
