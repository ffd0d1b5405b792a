// Input scripts: any text either fails naming a line or gives events in time order, each
// within the limits the player of the script relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<nw::ScriptEvent> events;
    std::string err;
    if (!nw::parseInputScript(text, "fuzz.txt", events, err)) {
        if (err.rfind("fuzz.txt:", 0) != 0) std::abort();
        return 0;
    }
    double last = 0;
    for (const nw::ScriptEvent& e : events) {
        if (!(e.time >= last && e.time <= nw::kMaxScriptTime)) std::abort();
        last = e.time;
    }
    return 0;
}
