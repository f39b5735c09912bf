/*
 * Gives every program the tests start a private APPDATA folder, and runs such programs with
 * standard output and standard error joined into one pipe. A static ScratchAppData makes the
 * folder during static initialisation and empties it at program exit. start hands the pipe's write
 * end to the child and starts a reader thread that appends the output under the mutex, without
 * CRs, and sets readerDone at end of file. waitForOutput polls that text. finish waits for the
 * child, ends it by force if needed, joins the reader and closes both handles. runBeside is start
 * followed by finish.
 */
#include "ChildProcess.h"

#include "PluginFixture.h"

#include <windows.h>

#include <chrono>

namespace wine_test {

namespace {

// Made before the first test runs: every program started from here inherits APPDATA.
class ScratchAppData {
public:
    // clear runs first to remove whatever an earlier run with the same process id left.
    // CreateProcessA with a null environment passes the APPDATA set here on to every child.
    ScratchAppData()
        : folder(besideTestProgram("appdata-" + std::to_string(GetCurrentProcessId()))) {
        clear();
        CreateDirectoryA(folder.c_str(), nullptr);
        SetEnvironmentVariableA("APPDATA", folder.c_str());
    }
    ~ScratchAppData() { clear(); }

    // Deletes only the two files the host writes, then the folders. RemoveDirectoryA fails on a
    // folder that is not empty, so any other leftover keeps the folder.
    void clear() const {
        const std::string zabrin = folder + "\\Zabrin";
        DeleteFileA((zabrin + "\\zabrin-host.ini").c_str());
        DeleteFileA((zabrin + "\\zabrin-host.ini.tmp").c_str());
        RemoveDirectoryA(zabrin.c_str());
        RemoveDirectoryA(folder.c_str());
    }

    const std::string folder;
};

// A function-local static, so it is made on the first call and destroyed at exit, after the tests.
const ScratchAppData& scratchAppData() {
    static const ScratchAppData scratch;
    return scratch;
}

// Initialising this reference at namespace scope calls scratchAppData before main, so APPDATA is
// set before any test starts a program.
[[maybe_unused]] const ScratchAppData& madeAtStart = scratchAppData();

} // namespace

std::string testAppData() {
    return scratchAppData().folder;
}

std::string hostSettingsFile() {
    return testAppData() + "\\Zabrin\\zabrin-host.ini";
}

// finish(0) does not wait: a program still running is terminated with exit code 99.
ChildProcess::~ChildProcess() {
    finish(0);
}

bool ChildProcess::start(const std::string& program, const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        return false;
    }
    // Only the write end may pass to the child; the read end stays with this process.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write;
    startup.hStdError = write;
    PROCESS_INFORMATION info{};
    // The quotes keep a path with spaces as one argument; CreateProcessA needs a writable
    // command-line buffer, hence &commandLine[0].
    std::string commandLine = "\"" + besideTestProgram(program) + "\" " + arguments;
    const bool started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &info) != 0;
    // Closing this process's copy of the write end, whether the start worked or not, lets the
    // reader's ReadFile end once the child's copies are closed.
    CloseHandle(write);
    if (!started) {
        CloseHandle(read);
        return false;
    }
    CloseHandle(info.hThread);
    process = info.hProcess;
    id = info.dwProcessId;
    readEnd = read;
    reader = std::thread([this, read] {
        char chunk[4096];
        DWORD got = 0;
        // Ends at end of file or on a failed or empty read, then marks the reader done.
        while (ReadFile(read, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            for (DWORD i = 0; i < got; ++i) {
                if (chunk[i] != '\r') {
                    collected += chunk[i];
                }
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        readerDone = true;
    });
    return true;
}

// The text is checked before the timeout, so text already collected returns true even with timeout
// 0. A finished reader without the text returns false at once.
bool ChildProcess::waitForOutput(const std::string& text, unsigned long timeoutMs) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (collected.find(text) != std::string::npos) {
                return true;
            }
            if (readerDone) {
                return false;
            }
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        Sleep(10);
    }
}

// A null handle means the program was never started or was already finished, so a second call, and
// the destructor after finish, do nothing and return true.
bool ChildProcess::finish(unsigned long timeoutMs) {
    if (!process) {
        return true;
    }
    const bool ended = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process, 99);
        // Waiting without limit after TerminateProcess makes the exit code final before it is
        // read.
        WaitForSingleObject(process, INFINITE);
    }
    DWORD exit = 0;
    GetExitCodeProcess(process, &exit);
    code = exit;
    // The join must come before CloseHandle(readEnd), because the reader thread reads from that
    // handle.
    if (reader.joinable()) {
        reader.join();
    }
    CloseHandle(readEnd);
    CloseHandle(process);
    process = nullptr;
    readEnd = nullptr;
    return ended;
}

std::string ChildProcess::output() {
    std::lock_guard<std::mutex> lock(mutex);
    return collected;
}

// When start fails, the result has finished false, exit code 0 and no output.
ProcessResult runBeside(const std::string& program, const std::string& arguments,
                        unsigned long timeoutMs) {
    ProcessResult result;
    ChildProcess child;
    result.started = child.start(program, arguments);
    if (!result.started) {
        return result;
    }
    result.finished = child.finish(timeoutMs);
    result.exitCode = child.exitCode();
    result.output = child.output();
    return result;
}

} // namespace wine_test
