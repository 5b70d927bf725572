// The deadline of a quit, in a child process of its own.

#include "App/ExitDeadline.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs `work` in a child process and returns its exit status, or -1 when it did not exit.
template <typename Work> int exitStatusOf(Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

TEST(ExitDeadline, ArmedItEndsAProcessThatDoesNotEndWithTheQuitsExitCode) {
    EXPECT_EQ(exitStatusOf([] {
                  ExitDeadline deadline;
                  deadline.arm(200ms, 7);
                  // Work that a quit cannot stop.
                  std::this_thread::sleep_for(60s);
              }),
              7);
}

TEST(ExitDeadline, AProcessThatEndsInTimeEndsAsItWould) {
    EXPECT_EQ(exitStatusOf([] {
                  {
                      ExitDeadline deadline;
                      deadline.arm(60s, 7);
                  }
                  ::_exit(3);
              }),
              3);
}

} // namespace
