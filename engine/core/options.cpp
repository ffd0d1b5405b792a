/*
 * Turns command-line arguments into an Options record in one pass from left to right, and holds
 * the help text and the language code clean-up. Values are written into the caller's record as
 * they are read, so defaults stand for options not named, a repeated option keeps its last value,
 * and a failure leaves the earlier ones set. Rules that join two options are checked after the
 * pass, when their order no longer matters.
 */
#include "engine/core/options.h"

#include <cctype>
#include <cmath>
#include <sstream>

namespace nw {

namespace {
// Succeeds only when the number reaches the end of the text: "12" passes, while "12px", "12 " and
// an empty string fail.
template <class T>
bool parseNumber(const std::string& s, T& v) {
    std::istringstream in(s);
    in >> v;
    return in && in.eof();
}
}  // namespace

// Returns a string literal, which the caller must not free. Nothing ties the text to
// parseOptions() or to the defaults in Options, so a new option or default has to be changed here
// as well.
const char* optionsHelp() {
    return "usage: nightwail [options]\n"
           "  --scene NAME          start in that scene (default \"test 1\", the menu)\n"
           "  --lang CODE           system language (en, ru, de, ja, ko, fr, uk, be, pl, ...)\n"
           "  --data-dir DIR        where settings.json and screenshots live\n"
           "  --content DIR         the content folder (scenes, prefabs, recipes)\n"
           "  --headless            no window and no audio device; fixed frame time\n"
           "  --dt S                the fixed frame time of a headless run (default 1/60)\n"
           "  --seconds S           end the run after S seconds of run time\n"
           "  --frames N            end the run after N frames\n"
           "  --input FILE          replay an input script\n"
           "  --autoplay            the walkthrough player plays\n"
           "  --no-evasion          ... without running or hiding from the threats\n"
           "  --peaceful            threats take no part in the run\n"
           "  --export-sounds DIR   write every synthesised clip as a WAV file and exit\n"
           "  --bake-programs       keep every shader program in the data folder's cache, exit\n"
           "  --seed N              seed of the random source\n"
           "  --screenshot FILE     save the frame at --at S seconds as PNG\n"
           "  --at S                when to take the screenshot\n"
           "  --report FILE         write a JSON report at exit\n"
           "  --size WxH            window size (default 1280x720)\n"
           "  --events FILE         write what the game did, one JSON object a line\n"
           "  --debug-events KINDS  echo those kinds of events to stderr (\"all\", "
           "\"sound,door\")\n"
           "  --record FILE         write the session as a replayable input script at the end\n";
}

// args must not include the program name, since the first element is already read as an option.
bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& err) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken whatever it looks like: "--scene --headless" asks for a scene named
        // "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                err = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Only sets a flag; parsing goes on, so a bad option after it still makes the call
            // fail.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--no-evasion") {
            o.evasion = false;
        } else if (a == "--peaceful") {
            o.peaceful = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--lang") {
            if (!value(o.lang)) return false;
            // An empty lang in Options means the system's locale, so an explicit empty code could
            // not be told from a missing option. The comma expression sets err and returns false.
            if (o.lang.empty()) return err = "option --lang needs a language code", false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return false;
        } else if (a == "--input") {
            if (!value(o.inputFile)) return false;
        } else if (a == "--bake-programs") {
            o.bakePrograms = true;
        } else if (a == "--export-sounds") {
            if (!value(o.exportSounds)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--report") {
            if (!value(o.report)) return false;
        } else if (a == "--events") {
            if (!value(o.events)) return false;
        } else if (a == "--debug-events") {
            if (!value(o.debugEvents)) return false;
            if (o.debugEvents.empty())
                return err = "option --debug-events needs kinds of events", false;
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            // The negated comparison also refuses NaN, and the upper bound refuses infinity. A
            // value of 1 passes; 0 and 1.5 do not.
            if (!parseNumber(v, o.dt) || !(o.dt > 0) || o.dt > 1)
                return err =
                           "option --dt needs a frame time in seconds above 0 and at most 1, not "
                           "\"" +
                           v + "\"",
                       false;
        } else if (a == "--seconds") {
            double s;
            if (!value(v)) return false;
            // Zero is accepted. The value is read into a local, so the optional stays as it was
            // when the text is refused.
            if (!parseNumber(v, s) || !(s >= 0) || !std::isfinite(s))
                return err = "option --seconds needs a number of seconds, not \"" + v + "\"", false;
            o.seconds = s;
        } else if (a == "--at") {
            double s;
            if (!value(v)) return false;
            if (!parseNumber(v, s) || !(s >= 0) || !std::isfinite(s))
                return err = "option --at needs a time in seconds, not \"" + v + "\"", false;
            o.screenshotAt = s;
        } else if (a == "--frames") {
            long long n;
            if (!value(v)) return false;
            if (!parseNumber(v, n) || n < 0)
                return err = "option --frames needs a whole number of frames, not \"" + v + "\"",
                       false;
            o.frames = n;
        } else if (a == "--seed") {
            unsigned long long n;
            if (!value(v)) return false;
            // The sign is tested on the text because reading "-1" into an unsigned type succeeds
            // and wraps to 18446744073709551615.
            if (v.empty() || v[0] == '-' || !parseNumber(v, n))
                return err = "option --seed needs a whole number, not \"" + v + "\"", false;
            o.seed = n;
            // Tells an explicit seed of 1 from the default, which is also 1.
            o.seedGiven = true;
        } else if (a == "--size") {
            if (!value(v)) return false;
            const auto x = v.find('x');
            int w = 0, h = 0;
            // "1280x720" splits at index 4 into "1280" and "720"; "1280x720x2" fails because
            // "720x2" is not wholly a number. Both sides must lie in 64 to 16384, ends included.
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) ||
                !parseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)
                return err = "option --size needs WIDTHxHEIGHT, not \"" + v + "\"", false;
            o.width = w;
            o.height = h;
        } else {
            err = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // A screenshot without a time is taken at 0 seconds, while a time without a screenshot file is
    // an error.
    if (!o.screenshot.empty() && !o.screenshotAt) o.screenshotAt = 0;
    if (o.screenshot.empty() && o.screenshotAt)
        return err = "option --at goes with --screenshot FILE", false;
    return true;
}

std::string normalizeLanguage(const std::string& code) {
    std::string s;
    for (char c : code) {
        if (c == '-' || c == '_' || c == '.' || c == '@') break;
        // The cast matters because tolower is undefined for negative char values, which bytes
        // above 127 can be.
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Empty input, or a code that starts with a separator such as "_US", falls back to English.
    return s.empty() ? "en" : s;
}

}  // namespace nw
