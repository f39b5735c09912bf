// Runs a program beside the test program and collects what it printed (standard output and
// standard error together) and its exit code.
#pragma once

#include <string>

namespace wine_test {

struct ProcessResult {
    bool started = false;
    bool finished = false; // false: still running at the timeout, and ended by force
    unsigned long exitCode = 0;
    std::string output;
};

ProcessResult runBeside(const std::string& program, const std::string& arguments,
                        unsigned long timeoutMs);

} // namespace wine_test
