#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace nw {

class Log;

// The persistent key-value store: int, float and string keys. It lives in memory and is
// saved to settings.json in the data folder: written to a temporary file, flushed and
// renamed over the old one. Changes are saved at most a few times a second (flush()), at
// once on request (saveNow(): chapter progress, scene load, quit). A corrupt or unreadable
// file is reported once, kept aside as settings.json.corrupt, and the store starts empty.
class Settings {
public:
    using Value = std::variant<int, float, std::string>;
    static constexpr double kMinSaveInterval = 0.25;  // seconds of real time

    Settings() = default;
    // Loads from dir/settings.json. An empty dir keeps the store in memory only.
    void open(std::filesystem::path dir, Log* log);

    bool hasKey(std::string_view key) const;
    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    void setInt(std::string_view key, int v);
    void setFloat(std::string_view key, float v);
    void setString(std::string_view key, std::string_view v);
    void deleteKey(std::string_view key);
    void deleteAll();
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

    // Saves if something changed and the last save is at least kMinSaveInterval ago.
    void flush(double realTime);
    // Saves now if something changed. Returns false when the file could not be written.
    bool saveNow();
    bool dirty() const { return dirty_; }
    std::filesystem::path file() const;

private:
    void set(std::string_view key, Value v);

    std::map<std::string, Value, std::less<>> values_;
    std::filesystem::path dir_;
    Log* log_ = nullptr;
    bool dirty_ = false;
    bool writeFailedReported_ = false;
    double lastSave_ = -1e9;
};

}  // namespace nw
