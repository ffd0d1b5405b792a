#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace nw {

void Log::debug(std::string_view line) {
    lines_.emplace_back(line);
    if (!quiet) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void Log::warn(std::string_view message) {
    warnings_.emplace_back(message);
    if (!quiet)
        std::fprintf(stderr, "nightwail: warning: %.*s\n", static_cast<int>(message.size()),
                     message.data());
}

void Log::error(std::string_view message) {
    warnings_.emplace_back(message);
    if (!quiet)
        std::fprintf(stderr, "nightwail: error: %.*s\n", static_cast<int>(message.size()),
                     message.data());
}

void Log::warnOnce(std::string_view key, std::string_view message) {
    if (std::find(onceKeys_.begin(), onceKeys_.end(), key) != onceKeys_.end()) return;
    onceKeys_.emplace_back(key);
    warn(message);
}

}  // namespace nw
