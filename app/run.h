#pragma once
#include <filesystem>

#include "engine/core/options.h"

namespace nw {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;   // no display, no GL, cannot write an export
inline constexpr int kExitBadInput = 2;  // bad options or a bad input script
inline constexpr int kExitSceneFailed = 3;

// Runs the game as the options say and returns the exit status.
int runGame(const Options& options, const std::filesystem::path& exeDir);

}  // namespace nw
