// nightwail: the game's executable. Opens the window (or runs headless), loads the first
// scene and runs the frame loop; see `nightwail --help` and the README.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/run.h"
#include "engine/core/options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    nw::Options options;
    std::string err;
    if (!nw::parseOptions(args, options, err)) {
        std::fprintf(stderr, "nightwail: %s\n(see nightwail --help)\n", err.c_str());
        return nw::kExitBadInput;
    }
    if (options.help) {
        std::fputs(nw::optionsHelp(), stdout);
        return 0;
    }
    const std::filesystem::path exe =
        std::filesystem::weakly_canonical(std::filesystem::path(argc > 0 ? argv[0] : "nightwail"));
    return nw::runGame(options, exe.parent_path());
}
