// Walkthrough routes: a route that reads is one every step of which can be played without
// meeting a value of the wrong type.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nw::Route route;
    std::string err;
    if (!nw::parseRoute(text, "fuzz.json", route, err)) return 0;
    // What the walkthrough player reads of each step, the way it reads it.
    for (const nlohmann::json& s : route.steps) {
        (void)s.value("timeout", 90.0);
        (void)s.value("within", 1.5f);
        for (const char* k : {"press", "walk", "look", "waitActive", "waitInactive", "key"})
            if (s.contains(k)) (void)s[k].get<std::string>();
        if (s.contains("wait")) (void)s["wait"].get<double>();
    }
    return 0;
}
