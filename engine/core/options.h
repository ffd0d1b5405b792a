#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nw {

// The command line of `nightwail`.
struct Options {
    std::string scene = "test 1";
    std::string lang;        // empty: the system's preferred locale
    std::string dataDir;     // empty: SDL's user data folder
    std::string contentDir;  // empty: the one installed beside the executable
    bool headless = false;
    double dt = 1.0 / 60.0;
    std::optional<double> seconds;
    std::optional<long long> frames;
    std::string inputFile;
    bool autoplay = false;
    bool evasion = true;  // the walkthrough player runs and hides from the threats
    bool peaceful = false;
    std::string exportSounds;
    bool bakePrograms = false;  // link every shader program into the cache and exit
    std::uint64_t seed = 1;
    bool seedGiven = false;
    std::string screenshot;
    std::optional<double> screenshotAt;
    std::string report;
    std::string events;         // the event log file
    std::string debugEvents;    // kinds of events echoed to standard error ("all", "sound,door")
    std::string record;         // where the session's recording goes at the end
    int width = 0, height = 0;  // window size; 0: the default
    bool help = false;
};

// False with a message naming the bad option in err.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& err);
const char* optionsHelp();

// "ru-RU", "ru_RU.UTF-8" and "RU" all give "ru".
std::string normalizeLanguage(const std::string& code);

}  // namespace nw
