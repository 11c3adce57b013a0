#include "support/SimProcess.h"

#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {

namespace {
// The first line the simulator prints, waited for at most a few seconds.
std::string ReadFirstLine(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            break;
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
    throw std::runtime_error("the simulator printed no device path");
}
} // namespace

SimProcess::SimProcess(const std::filesystem::path& folder, std::vector<std::string> options)
    : eepromFile(folder / "eeprom-saved.bin") {
    options.insert(options.begin(), {MCUSIM_PATH, "--save", eepromFile.string()});
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("Cannot make a pipe");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (auto& option : options) {
            argv.push_back(option.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    try {
        device_ = ReadFirstLine(out[0]);
    } catch (...) {
        ::close(out[0]);
        stop();
        throw;
    }
    // Further output is not needed; keep the pipe from filling up.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::close(out[0]);
}

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

std::vector<std::uint8_t> SimProcess::eeprom() {
    if (running()) {
        std::filesystem::remove(eepromFile);
        ::kill(pid_, SIGUSR1);
        // Written when the signal is handled; complete once it holds 256 bytes.
        std::error_code error;
        for (int i = 0; i < 250 && std::filesystem::file_size(eepromFile, error) != 256; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return ReadFile(eepromFile);
}

void SimProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace testing_support
