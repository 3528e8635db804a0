// Child program for the process and instance-lock tests.
//   ChildProbe exit <code>                 exits with the code
//   ChildProbe sleep <ms> <code>           sleeps, then exits with the code
//   ChildProbe report <file> <args...>     writes its scheduling policy and nice
//                                          value, the count of inherited files
//                                          above stderr and its arguments, one
//                                          per line, to the file
//   ChildProbe where <file>                writes its current folder to the file
//   ChildProbe hold <prefix> <folder>      takes an instance number, prints
//                                          "<number> <first>" and waits to be killed
//   ChildProbe write <folder> own|none     writes <folder>/results.cgs through the
//                                          safe writer and holds the work folder
//                                          <folder>/work with a file, prints
//                                          "writing" and waits for a signal; with
//                                          "own" it handles SIGINT itself first,
//                                          printing "interrupted" at each, with
//                                          "full" the same with a handler that
//                                          blocks every signal while it runs,
//                                          with "pipe" it hands a broken pipe
//                                          on to the cleanup, as beamrun does
//   ChildProbe steps <folder> <signal> <step> own|full|none
//                                          writes "new results" to
//                                          <folder>/results.cgs through the safe
//                                          writer, handling SIGINT as "write"
//                                          does, and sends itself the signal at
//                                          the step of the write (SignalSteps.h);
//                                          prints "done" when the write is done
//   ChildProbe folder <folder> <signal> <step> own|full|none
//                                          makes a held private folder in
//                                          <folder> and a file in it, handling
//                                          SIGINT as "write" does, with the
//                                          signal at the step (SignalSteps.h,
//                                          "filled" once the file is in); then
//                                          removes it and prints "done"
#include "platform/HeldTemporaries.h"
#include "platform/InstanceLock.h"
#include "platform/ResultsLock.h"
#include "platform/SafeFile.h"
#include "platform/tests/SignalSteps.h"

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

int InheritedFiles() {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (dirent *entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(dir))
            ++count;
    }
    closedir(dir);
    return count;
}

void OnInterrupt(int) {
    const char said[] = "interrupted\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, said, sizeof said - 1);
}

// The program's own Ctrl-C: "own" as signal() installs one, "full" blocking
// every signal while it runs (a common idiom; ThreadSanitizer's signal() does
// the same).
void HandleInterrupts(const std::string &how) {
    if (how == "own") {
        std::signal(SIGINT, OnInterrupt);
    } else if (how == "full") {
        struct sigaction own {};
        own.sa_handler = OnInterrupt;
        sigfillset(&own.sa_mask);
        ::sigaction(SIGINT, &own, nullptr);
    } else if (how == "pipe") {
        platform::EndWithCleanupOn(SIGPIPE);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (mode == "sleep" && argc == 4) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return std::atoi(argv[3]);
    }
    if (mode == "report" && argc >= 3) {
        const char *policy = sched_getscheduler(0) == SCHED_IDLE ? "idle" : "normal";
        errno = 0;
        int nice = getpriority(PRIO_PROCESS, 0);
        int inherited = InheritedFiles();
        FILE *out = std::fopen(argv[2], "wb");
        if (!out)
            return 2;
        std::fprintf(out, "policy=%s nice=%d\ninherited=%d\n", policy, nice, inherited);
        for (int i = 3; i < argc; ++i)
            std::fprintf(out, "%s\n", argv[i]);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    if (mode == "where" && argc == 3) {
        char folder[4096];
        FILE *out = std::fopen(argv[2], "wb");
        if (!out || !getcwd(folder, sizeof folder))
            return 2;
        std::fputs(folder, out);
        return std::fclose(out) == 0 ? 0 : 2;
    }
    if (mode == "hold" && argc == 4) {
        platform::InstanceLock lock;
        std::string error;
        if (!lock.Register(argv[2], argv[3], &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 3;
        }
        std::printf("%d %d\n", lock.Number(), lock.FirstInstance() ? 1 : 0);
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (mode == "resultslock" && argc == 3) {
        platform::ResultsLock lock;
        if (lock.Acquire(argv[2]) != platform::ResultsLock::Result::Held)
            return 3;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (mode == "write" && argc == 4) {
        const std::string folder = argv[2];
        HandleInterrupts(argv[3]);
        platform::SafeFile results;
        if (!results.Open(folder + "/results.cgs") || !results.Write("half of the new results"))
            return 3;
        const std::string work = folder + "/work";
        if (::mkdir(work.c_str(), 0700) != 0)
            return 3;
        platform::HoldTemporary(work, true);
        if (FILE *exchange = std::fopen((work + "/Grid_In.$$$").c_str(), "wb"))
            std::fclose(exchange);
        std::printf("writing\n");
        std::fflush(stdout);
        // Not pause: ThreadSanitizer holds a signal back and delivers it at a
        // later call it intercepts. With "pipe", sigsuspend, where it delivers
        // one it held back when the wait begins; with the program's own
        // handler, short sleeps, since a second Ctrl-C that comes while the
        // handler of the first still runs is held back past that too.
        sigset_t mask;
        ::sigprocmask(SIG_SETMASK, nullptr, &mask);
        for (;;)
            if (std::string(argv[3]) == "pipe")
                ::sigsuspend(&mask);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (mode == "steps" && argc == 6) {
        HandleInterrupts(argv[5]);
        SignalAtStep(argv[4], std::atoi(argv[3]));
        platform::SafeFile results;
        if (!results.Open(std::string(argv[2]) + "/results.cgs") || !results.Write("new "))
            return 3;
        SignalAtThisStep("written");
        if (!results.Write("results") || !results.Commit()) {
            std::printf("%s\n", results.Error().c_str());
            return 3;
        }
        std::printf("done\n");
        return 0;
    }
    if (mode == "folder" && argc == 6) {
        HandleInterrupts(argv[5]);
        SignalAtStep(argv[4], std::atoi(argv[3]));
        int held = -1;
        const std::string work = platform::MakeHeldFolder(argv[2], "work-", &held);
        if (work.empty())
            return 3;
        if (FILE *exchange = std::fopen((work + "/Grid_In.$$$").c_str(), "wb"))
            std::fclose(exchange);
        SignalAtThisStep("filled");
        std::filesystem::remove_all(work);
        platform::ReleaseTemporary(held);
        std::printf("done\n");
        return 0;
    }
    std::fprintf(stderr, "usage: ChildProbe exit|sleep|report|where|hold|resultslock|write|steps|folder ...\n");
    return 1;
}
