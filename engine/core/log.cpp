/*
 * Each message is stored in a list first and only then passed to one print step, which drops it,
 * buffers it or writes it to standard error, so a quiet or held log still keeps its full record.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace nw {

void Log::print(std::string_view prefix, std::string_view message) {
    if (quiet) return;
    if (held_) {
        heldText_.append(prefix).append(message).push_back('\n');
        return;
    }
    // The precision limits each write to the view's own length, because a string_view need not end
    // in a null character.
    std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(message.size()), message.data());
}

void Log::letGo() {
    held_ = false;
    std::fputs(heldText_.c_str(), stderr);
    heldText_.clear();
}

void Log::debug(std::string_view line) {
    lines_.emplace_back(line);
    print({}, line);
}

void Log::warn(std::string_view message) {
    warnings_.emplace_back(message);
    print("nightwail: warning: ", message);
}

void Log::error(std::string_view message) {
    warnings_.emplace_back(message);
    print("nightwail: error: ", message);
}

void Log::warnOnce(std::string_view key, std::string_view message) {
    if (std::find(onceKeys_.begin(), onceKeys_.end(), key) != onceKeys_.end()) return;
    onceKeys_.emplace_back(key);
    warn(message);
}

}  // namespace nw
