/*
 * Keeps a key-value store in memory and mirrors it to one JSON file. open() reads the file through
 * parse(), which sorts entries into values_ for use by the game and kept_ for whole numbers that
 * do not fit an int; a file that cannot be read goes to keepAside(). The typed setters funnel into
 * set(), which marks the store dirty and tells the event log. flush() limits how often saveNow()
 * runs, and saveNow() merges both maps into a new file that replaces the old one. The dirty flag
 * is cleared only after a completed write or by open().
 */
#include "engine/core/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/log.h"

namespace nw {

namespace fs = std::filesystem;

fs::path Settings::file() const {
    return dir_.empty() ? fs::path() : dir_ / "settings.json";
}

namespace {

std::string settingKey(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

}  // namespace

bool Settings::parse(std::string_view text, std::map<std::string, Value, std::less<>>& values,
                     std::map<std::string, std::string, std::less<>>& kept, Log* log) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // line turns into a false return.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    auto drop = [&](const std::string& key, const std::string& why) {
        if (log) log->warn("setting " + settingKey(key) + " " + why);
    };
    for (const auto& [k, v] : j.items()) {
        // The JSON library stores non-negative whole numbers as unsigned and negative ones as
        // signed, so each kind is compared with the int range in its own type. For example,
        // 3000000000 is above 2147483647 and goes to kept, while -5 is stored as an int.
        if (v.is_number_unsigned() || v.is_number_integer()) {
            const bool fits = v.is_number_unsigned()
                                  ? v.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                                  : v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        v.get<std::int64_t>() <= std::numeric_limits<int>::max();
            if (fits) {
                values[k] = static_cast<int>(v.get<std::int64_t>());
            } else {
                // Never wrapped into another number: the file keeps what it had.
                kept[k] = v.dump();
                drop(k, "holds " + v.dump() +
                            ", too large a whole number for the game; it is ignored and kept "
                            "in the file as it is");
            }
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // The range is checked while the number is still a double, because converting one
            // beyond the float range would be undefined. 1e39 is above the float maximum of about
            // 3.4e38 and is dropped.
            if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
                values[k] = static_cast<float>(d);
            else
                drop(k, "holds " + v.dump() + ", out of the range of the game's numbers; dropped");
        } else if (v.is_string()) {
            values[k] = v.get<std::string>();
        } else {
            drop(k, std::string("holds a value of type ") + v.type_name() +
                        ", which the game does not store; dropped");
        }
    }
    return true;
}

// Everything from an earlier folder is reset first, including the write protection and the flag
// that limits failure reports to one. The event log is not told about loaded values.
void Settings::open(fs::path dir, Log* log) {
    dir_ = std::move(dir);
    log_ = log;
    values_.clear();
    kept_.clear();
    dirty_ = false;
    protectFile_ = false;
    writeFailedReported_ = false;
    if (dir_.empty()) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // The folder itself is tested, not the error code, since only its presence matters here.
    if (!fs::is_directory(dir_)) {
        if (log_)
            log_->warn("cannot make the data folder " + dir_.string() +
                       (ec ? " (" + ec.message() + ")" : std::string()) +
                       "; settings and chapter progress will not be kept after this run");
        // The warning above already covers this, so later failed saves stay silent.
        writeFailedReported_ = true;
        return;
    }
    const fs::path f = file();
    // Having no file is the normal first run and gives an empty store. symlink_status looks at the
    // name itself, so a link whose target is gone still counts as present.
    if (!fs::exists(fs::symlink_status(f, ec))) return;

    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const bool readOk = in.is_open() && !in.bad();
    // An empty file fails here too, since empty text is not a JSON object, and is then kept aside.
    if (!readOk || !parse(ss.str(), values_, kept_, log_)) {
        values_.clear();
        kept_.clear();
        keepAside(f);
    }
}

// Moves an unreadable file to the first free name of settings.json.corrupt, .corrupt.1,
// ..., so that one kept-aside copy never replaces another.
void Settings::keepAside(const fs::path& f) {
    std::error_code ec;
    fs::path aside;
    // Tries the bare name for i = 0, then .1 up to .999; if all are taken, aside stays empty and
    // the file is protected below.
    for (int i = 0; i < 1000 && aside.empty(); ++i) {
        fs::path p = dir_ / ("settings.json.corrupt" + (i ? "." + std::to_string(i) : ""));
        if (!fs::exists(fs::symlink_status(p, ec))) aside = std::move(p);
    }
    if (!aside.empty()) {
        // A hard link cannot replace an existing file, so a copy made meanwhile survives;
        // where links are not offered, a rename onto the name found free.
        if (::link(f.c_str(), aside.c_str()) == 0) {
            fs::remove(f, ec);
        } else {
            ec.clear();
            fs::rename(f, aside, ec);
        }
        // Success needs both no error and the old name gone; otherwise a later save could replace
        // the unreadable file.
        if (!ec && !fs::exists(fs::symlink_status(f, ec))) {
            if (log_)
                log_->warn("settings file " + f.string() + " is unreadable; kept aside as " +
                           aside.string() + ", starting with default settings");
            return;
        }
    }
    protectFile_ = true;
    if (log_)
        log_->warn("settings file " + f.string() + " is unreadable and could not be kept aside" +
                   (ec ? " (" + ec.message() + ")" : std::string(" (no free name)")) +
                   "; it is left as it is and this run's settings will not be saved over it");
    writeFailedReported_ = true;
}

bool Settings::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// A stored 3.0 gives 3, while 3.5 or a string gives the fallback. The upper bound is exclusive
// because 2147483647 has no exact float; the nearest one, 2147483648, would overflow the int.
int Settings::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    // A whole float reads as that int: 3.0 is 3.
    if (auto* f = std::get_if<float>(&it->second))
        if (*f == std::trunc(*f) && *f >= -2147483648.0f && *f < 2147483648.0f)
            return static_cast<int>(*f);
    return fallback;
}

float Settings::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    // Whole numbers beyond 16777216 may be rounded, as a float has 24 bits of precision.
    if (auto* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return fallback;
}

std::string Settings::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

void Settings::set(std::string_view key, Value v) {
    // A new value takes the place of an oversized number kept under the same key, which would
    // otherwise be written over it in saveNow().
    if (auto k = kept_.find(key); k != kept_.end()) {
        kept_.erase(k);
        dirty_ = true;
    }
    auto it = values_.find(key);
    if (it != values_.end()) {
        // An equal value causes no save and no event. The type counts as well: int 3 and float 3.0
        // differ, so switching between them is a change.
        if (it->second == v) return;
        it->second = std::move(v);
    } else {
        it = values_.emplace(std::string(key), std::move(v)).first;
    }
    dirty_ = true;
    if (events_) {
        if (const int* i = std::get_if<int>(&it->second))
            events_->settingInt(key, *i);
        else if (const float* f = std::get_if<float>(&it->second))
            events_->settingFloat(key, *f);
        else
            events_->settingString(key, std::get<std::string>(it->second));
    }
}

void Settings::restore(std::map<std::string, Value, std::less<>> values) {
    values_ = std::move(values);
    dirty_ = true;
}

void Settings::setInt(std::string_view key, int v) {
    set(key, v);
}
void Settings::setFloat(std::string_view key, float v) {
    // JSON has no NaN or infinity: one such value would make the whole file unreadable on
    // the next run, so it is refused and the key keeps its value.
    if (!std::isfinite(v)) {
        if (log_)
            log_->warnOnce("settings-nonfinite-" + std::string(key),
                           "setting \"" + std::string(key) +
                               "\" to a value that is not a finite "
                               "number; the stored value is kept");
        return;
    }
    set(key, v);
}
void Settings::setString(std::string_view key, std::string_view v) {
    set(key, std::string(v));
}

void Settings::deleteKey(std::string_view key) {
    // Removing a kept number changes the file but logs no event, as the getters never returned it.
    if (kept_.erase(std::string(key))) dirty_ = true;
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
    if (events_) events_->settingDeleted(key);
}

void Settings::deleteAll() {
    if (values_.empty() && kept_.empty()) return;
    values_.clear();
    kept_.clear();
    dirty_ = true;
    if (events_) events_->settingDeleted("*");
}

void Settings::flush(double realTime) {
    if (!dirty_ || realTime - lastSave_ < kMinSaveInterval) return;
    // Set before the attempt, so a failing disk is also tried at most once per interval; dirty_
    // stays set after a failure, so a later flush tries again.
    lastSave_ = realTime;
    saveNow();
}

void Settings::reportWriteFailure(const std::string& why) {
    // The values stay in memory; the game goes on and tries again on the next change.
    if (log_ && !writeFailedReported_)
        log_->warn("cannot write settings to " + file().string() + " (" + why +
                   "); settings are kept for this run only");
    writeFailedReported_ = true;
}

bool Settings::saveNow() {
    // A memory-only store reports success, as there is no file to write.
    if (!dirty_ || dir_.empty()) return true;
    if (protectFile_) {
        reportWriteFailure("the unreadable file there is kept");
        return false;
    }
    nlohmann::json j = nlohmann::json::object();
    for (const auto& kv : values_) std::visit([&](const auto& x) { j[kv.first] = x; }, kv.second);
    // The kept text came from dump(), so parsing it again yields the same number, and 3000000000
    // is written back as 3000000000.
    for (const auto& [k, raw] : kept_) j[k] = nlohmann::json::parse(raw, nullptr, false);
    const std::string text = j.dump(2) + "\n";
    const fs::path f = file();
    const fs::path tmp = dir_ / "settings.json.tmp";

    // Written in full and flushed to the disk before the rename, so that the file is
    // always either the old one or the new one, whenever the game is stopped.
    std::string why;
    bool ok = false;
    if (FILE* out = std::fopen(tmp.c_str(), "wb")) {
        ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // Each call stands before "&& ok" so that it runs even after an earlier failure; above
        // all, the file must be closed either way.
        ok = std::fflush(out) == 0 && ok;
        ok = ::fsync(fileno(out)) == 0 && ok;
        ok = std::fclose(out) == 0 && ok;
        if (!ok) why = std::strerror(errno);
        std::error_code ec;
        if (ok) fs::rename(tmp, f, ec);
        if (ec) {
            ok = false;
            why = ec.message();
        }
        // The temporary file is removed after a failed write or rename. The reason was saved
        // before this, because remove() overwrites ec.
        if (!ok) fs::remove(tmp, ec);
    } else {
        why = std::strerror(errno);
    }
    if (!ok) {
        reportWriteFailure(why);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    if (const int d = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    dirty_ = false;
    return true;
}

}  // namespace nw
