#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace nw {

class EventLog;
class Log;

// The persistent key-value store: int, float and string keys. It lives in memory and is
// saved to settings.json in the data folder: written to a temporary file, flushed and
// renamed over the old one. Changes are saved at most a few times a second (flush()), at
// once on request (saveNow(): chapter progress, scene load, quit).
//
// The file is read key by key: a value the game cannot use (true, a list, 1e39) is dropped
// with a warning naming its key while every other key is kept; a whole number too large for
// an int is ignored by the game but written back exactly as the file had it. A file that
// is not a JSON object at all is reported once and kept aside under the first free name of
// settings.json.corrupt, .corrupt.1, .corrupt.2...; should that fail, the file stays where
// it is and is never saved over in this run.
//
// Numbers cross over when they are whole: a stored 3.0 reads as the int 3, a stored 7 as
// the float 7. Strings stay apart from numbers.
class Settings {
  public:
    using Value = std::variant<int, float, std::string>;
    static constexpr double kMinSaveInterval = 0.25;  // seconds of real time

    Settings() = default;
    // Loads from dir/settings.json. An empty dir keeps the store in memory only. A folder
    // that cannot be made is reported at once: nothing will be kept after this run.
    void open(std::filesystem::path dir, Log* log);
    // Reads a settings document key by key into values and kept; warnings go to log
    // (may be null). False when the text is not a JSON object at all.
    static bool parse(std::string_view text, std::map<std::string, Value, std::less<>>& values,
                      std::map<std::string, std::string, std::less<>>& kept, Log* log);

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
    // Puts back a whole saved set (a replay starting where its recording started): no
    // store by the game, so the event log does not see it.
    void restore(std::map<std::string, Value, std::less<>> values);
    // Every change from here on is logged there (null: none).
    void setEventLog(EventLog* events) { events_ = events; }

    // Saves if something changed and the last save is at least kMinSaveInterval ago.
    void flush(double realTime);
    // Saves now if something changed. Returns false when the file could not be written.
    bool saveNow();
    bool dirty() const { return dirty_; }
    std::filesystem::path file() const;
    // Whether saving is refused: an unreadable file that could not be kept aside.
    bool protectingUnreadableFile() const { return protectFile_; }

  private:
    void set(std::string_view key, Value v);
    void keepAside(const std::filesystem::path& f);
    void reportWriteFailure(const std::string& why);

    std::map<std::string, Value, std::less<>> values_;
    // Whole numbers the game cannot hold, as the file wrote them; saved back unchanged.
    std::map<std::string, std::string, std::less<>> kept_;
    std::filesystem::path dir_;
    Log* log_ = nullptr;
    EventLog* events_ = nullptr;
    bool dirty_ = false;
    bool writeFailedReported_ = false;
    bool protectFile_ = false;
    double lastSave_ = -1e9;
};

}  // namespace nw
