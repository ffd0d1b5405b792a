// The settings file as the game reads it at start: whatever the file holds, the reader
// keeps what it can use, and what it keeps saves as a file that reads back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Values = std::map<std::string, nw::Settings::Value, std::less<>>;
    using Kept = std::map<std::string, std::string, std::less<>>;
    nw::Log log;
    log.quiet = true;
    Values values;
    Kept kept;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!nw::Settings::parse(text, values, kept, &log)) return 0;
    // What was kept, written as the store writes it, reads back to the same values.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& kv : values) {
        if (const float* f = std::get_if<float>(&kv.second); f && !std::isfinite(*f)) std::abort();
        std::visit([&](const auto& x) { j[kv.first] = x; }, kv.second);
    }
    for (const auto& [k, raw] : kept) j[k] = nlohmann::json::parse(raw);
    Values again;
    Kept keptAgain;
    if (!nw::Settings::parse(j.dump(2), again, keptAgain, &log)) std::abort();
    if (again != values || keptAgain != kept) std::abort();
    return 0;
}
