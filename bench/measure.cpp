// Runs one command with standard input from a file (or through a pipe fed
// from it) and standard output to /dev/null, and prints its wall time in
// seconds and its peak resident memory in KiB. Being small itself, it keeps
// the child's memory figure free of the launcher's own.
//   measure [--pipe] INPUT COMMAND [ARG...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv)
{
    const bool pipe_input = argc > 1 && std::strcmp(argv[1], "--pipe") == 0;
    char** args = argv + (pipe_input ? 2 : 1);
    if (argc - (args - argv) < 2) {
        std::fputs("usage: measure [--pipe] INPUT COMMAND [ARG...]\n", stderr);
        return 2;
    }
    int input = open(args[0], O_RDONLY);
    if (input < 0) {
        std::perror(args[0]);
        return 2;
    }

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t feeder = -1;
    if (pipe_input) {
        int ends[2];
        if (pipe(ends) != 0)
            return 2;
        feeder = fork();
        if (feeder == 0) {
            close(ends[0]);
            static char buf[1 << 16];
            for (ssize_t n; (n = read(input, buf, sizeof buf)) > 0;)
                for (ssize_t done = 0, w; done < n; done += w)
                    if ((w = write(ends[1], buf + done, static_cast<size_t>(n - done))) <= 0)
                        _exit(0);
            _exit(0);
        }
        close(ends[1]);
        close(input);
        input = ends[0];
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(input, 0);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(args[1], args + 1);
        std::perror(args[1]);
        _exit(127);
    }
    close(input);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (feeder > 0)
        waitpid(feeder, nullptr, 0);
    const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
        static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return WIFEXITED(status) && WEXITSTATUS(status) <= 1 ? 0 : 1;
}
