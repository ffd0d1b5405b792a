#pragma once
// Runs the real nightwail executable from a test, the way players and CI start it.
// NIGHTWAIL_BIN is the built binary (set by the test's CMakeLists).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

namespace nw::testsupport {

// Single-quotes a word for the shell.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A folder of this test process's own under the temporary folder ("nw_NAME_PID": other
// checkouts run the same tests at the same time), empty at the start and removed with all
// it holds when the test is done, whether it passed or not.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("nw_" + name + "_" + std::to_string(static_cast<long>(::getpid())))) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_, ec);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    operator const std::filesystem::path&() const { return path_; }
    std::filesystem::path operator/(const std::string& part) const { return path_ / part; }

  private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;
    std::string output;     // standard output and error together
    nlohmann::json report;  // discarded when the run wrote none
};

// Runs a shell command line and collects its output and exit status.
inline RunResult runCommand(const std::string& cmd) {
    RunResult r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A headless run with its data folder and report in dir (made if missing).
inline RunResult nightwail(const std::string& args, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path report = dir / "report.json";
    RunResult r =
        runCommand(quote(NIGHTWAIL_BIN) + " --headless --data-dir " + quote(dir.string()) +
                   " --report " + quote(report.string()) + " " + args);
    std::ifstream in(report);
    r.report = nlohmann::json::parse(in, nullptr, false);
    return r;
}

// The lines of an event log (--events), parsed.
inline std::vector<nlohmann::json> eventLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

inline bool logHas(const nlohmann::json& report, const std::string& line) {
    for (const auto& l : report.value("log", nlohmann::json::array()))
        if (l == line) return true;
    return false;
}

}  // namespace nw::testsupport
