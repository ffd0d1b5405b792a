#include "engine/core/settings.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace nw {

namespace fs = std::filesystem;

fs::path Settings::file() const {
    return dir_.empty() ? fs::path() : dir_ / "settings.json";
}

void Settings::open(fs::path dir, Log* log) {
    dir_ = std::move(dir);
    log_ = log;
    values_.clear();
    dirty_ = false;
    if (dir_.empty()) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const fs::path f = file();
    if (!fs::exists(f, ec)) return;

    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bool ok = static_cast<bool>(in) || in.eof();
    nlohmann::json j;
    if (ok) {
        j = nlohmann::json::parse(ss.str(), nullptr, false);
        ok = !j.is_discarded() && j.is_object();
    }
    if (ok) {
        for (auto& [k, v] : j.items()) {
            if (v.is_number_integer())
                values_[k] = v.get<int>();
            else if (v.is_number_float())
                values_[k] = v.get<float>();
            else if (v.is_string())
                values_[k] = v.get<std::string>();
            else {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        values_.clear();
        // Keep the unreadable file for whoever wants to look at it; never overwrite it blind.
        const fs::path aside = dir_ / "settings.json.corrupt";
        fs::rename(f, aside, ec);
        if (log_)
            log_->warn("settings file " + f.string() + " is unreadable; kept aside as " +
                       aside.string() + ", starting with default settings");
    }
}

bool Settings::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int Settings::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

float Settings::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string Settings::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

void Settings::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == v) return;
        it->second = std::move(v);
    } else {
        values_.emplace(std::string(key), std::move(v));
    }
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
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void Settings::deleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

void Settings::flush(double realTime) {
    if (!dirty_ || realTime - lastSave_ < kMinSaveInterval) return;
    lastSave_ = realTime;
    saveNow();
}

bool Settings::saveNow() {
    if (!dirty_ || dir_.empty()) return true;
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values_) std::visit([&](const auto& x) { j[k] = x; }, v);
    const std::string text = j.dump(2) + "\n";
    const fs::path f = file();
    const fs::path tmp = dir_ / "settings.json.tmp";

    bool ok = false;
    if (FILE* out = std::fopen(tmp.c_str(), "wb")) {
        ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        ok = std::fflush(out) == 0 && ok;
        ok = ::fsync(fileno(out)) == 0 && ok;
        ok = std::fclose(out) == 0 && ok;
        std::error_code ec;
        if (ok) fs::rename(tmp, f, ec);
        if (ec) ok = false;
        if (!ok) fs::remove(tmp, ec);
    }
    if (!ok) {
        // The values stay in memory; the game goes on and tries again on the next change.
        if (log_ && !writeFailedReported_)
            log_->warn("cannot write settings to " + f.string() +
                       "; settings are kept for this run only");
        writeFailedReported_ = true;
        return false;
    }
    dirty_ = false;
    return true;
}

}  // namespace nw
