#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nw {

// The game's debug log lines (one per line on standard error, kept for the run report) and
// the engine's own warnings and errors, which are prefixed and kept apart.
class Log {
  public:
    void debug(std::string_view line);
    void warn(std::string_view message);
    void error(std::string_view message);
    // Warns only the first time this key is seen (a missing font, no audio device...).
    void warnOnce(std::string_view key, std::string_view message);

    // While held, what is said reaches standard error only at letGo(), in the order said (a
    // start that loads its first scene while its window opens says it after the window).
    void hold() { held_ = true; }
    void letGo();

    const std::vector<std::string>& lines() const { return lines_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool quiet = false;  // tests silence standard error

  private:
    void print(std::string_view prefix, std::string_view message);

    bool held_ = false;
    std::string heldText_;
    std::vector<std::string> lines_;
    std::vector<std::string> warnings_;
    std::vector<std::string> onceKeys_;
};

}  // namespace nw
