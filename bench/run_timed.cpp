// run_timed [--stdout FILE] COMMAND ARGS...: runs the command and prints its
// wall time and peak resident memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

// The wall time runs from just before the fork to the end of the wait, so starting the process
// counts too.
int main(int argc, char** argv)
{
    int first = 1;
    const char* outPath = nullptr;
    // A lone --stdout fails the argc test and is taken as the command.
    if (argc > 2 && std::strcmp(argv[1], "--stdout") == 0) {
        outPath = argv[2];
        first = 3;
    }
    // With --stdout FILE and no command, first and argc are both 3, so it stops here.
    if (first >= argc) {
        std::fprintf(stderr, "usage: run_timed [--stdout FILE] COMMAND ARGS...\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outPath != nullptr) {
            const int fd = ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, STDOUT_FILENO);
        }
        ::execvp(argv[first], argv + first);
        // Reached only when execvp fails; _exit then leaves stdio buffers copied from the parent
        // unflushed.
        std::perror("exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // Linux gives ru_maxrss in KiB. A child ended by a signal shows as exit -1, and run_timed
    // returns 1.
    std::fprintf(stderr, "%s: %.3f s wall, %.1f MB peak resident, exit %d\n", argv[first], elapsed.count(),
                 usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
