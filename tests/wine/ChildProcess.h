// Runs a program beside the test program and collects what it prints (standard output and
// standard error together) and its exit code: all at once (runBeside), or while it runs
// (ChildProcess), for tests that act on a running host and watch what it says.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace wine_test {

struct ProcessResult {
    bool started = false;
    bool finished = false; // false: still running at the timeout, and ended by force
    unsigned long exitCode = 0;
    std::string output;
};

// The application-data folder the programs a test starts see (APPDATA): a fresh, empty
// folder of this test program's own, so that the host's remembered settings never pass
// from one test to the next. Removed with what the host wrote there when the program ends.
std::string testAppData();
// Where the host keeps its settings under testAppData().
std::string hostSettingsFile();

ProcessResult runBeside(const std::string& program, const std::string& arguments,
                        unsigned long timeoutMs);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // ends the program by force if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::string& program, const std::string& arguments);
    // True once `text` has appeared in the output; false after `timeoutMs` or at the exit.
    bool waitForOutput(const std::string& text, unsigned long timeoutMs);
    // True once the program has ended; false after `timeoutMs` (it is then ended by force).
    bool finish(unsigned long timeoutMs);

    std::string output(); // so far, without the CRs of text mode
    unsigned long exitCode() const { return code; }
    unsigned long processId() const { return id; }

private:
    void* process = nullptr; // HANDLE
    void* readEnd = nullptr; // HANDLE
    unsigned long id = 0;
    unsigned long code = 0;
    std::thread reader;
    std::mutex mutex;
    std::string collected; // guarded by mutex
    bool readerDone = false;
};

} // namespace wine_test
