// Times two programs from their start to the line "first-paint" on their
// standard output, alternating between them, and prints both medians and
// the median of the rounds' ratios: the two runs of a round share the
// machine's load of the moment, which drifts on a shared machine.
//
//     firstpaint ROUNDS -- PROGRAM ARGS... -- REFERENCE ARGS...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Milliseconds from the spawn to the marker line, or a negative value when
// the program ended without printing it.
double runOnce(const std::vector<char *> &command)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // The programs' warnings would drown the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, command[0], &actions, nullptr, command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "firstpaint: cannot start %s: %s\n", command[0], std::strerror(spawned));
        return -1;
    }

    std::string output;
    double elapsed = -1;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, size_t(n));
        if (elapsed < 0 && output.find("first-paint\n") != std::string::npos) {
            elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: firstpaint ROUNDS -- PROGRAM ARGS... -- REFERENCE ARGS...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<char *> program;
    std::vector<char *> reference;
    std::vector<char *> *current = &program;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0 && current == &program) {
            current = &reference;
            continue;
        }
        current->push_back(argv[i]);
    }
    if (rounds < 1 || program.empty() || reference.empty()) {
        std::fprintf(stderr, "firstpaint: need a number of rounds and two commands\n");
        return 2;
    }
    program.push_back(nullptr);
    reference.push_back(nullptr);

    // One unmeasured run each fills the caches (files, plugin metadata).
    if (runOnce(program) < 0 || runOnce(reference) < 0) {
        std::fprintf(stderr, "firstpaint: a program failed or did not report its first paint\n");
        return 1;
    }
    std::vector<double> programTimes;
    std::vector<double> referenceTimes;
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        const double a = runOnce(program);
        const double b = runOnce(reference);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "firstpaint: a program failed or did not report its first paint\n");
            return 1;
        }
        programTimes.push_back(a);
        referenceTimes.push_back(b);
        ratios.push_back(a / b);
    }
    std::printf("%.1f %.1f %.3f\n", median(programTimes), median(referenceTimes), median(ratios));
    return 0;
}
