#pragma once
// The event log: what the game did, one JSON object a line, for tests and bug reports.
//
//   {"t":1.2500,"frame":75,"kind":"sound","source":"player","clip":"step", ...}
//
// "t" is the game time (scaled seconds) and "frame" the frame number when it happened.
// Every kind has one writer below, called from the one place in the engine or the game
// where that thing happens; the callers reach it through Engine::events(), which is null
// when the run keeps no log, so a run without one formats and allocates nothing.
//
// Kinds and their fields:
//   sound      source, clip, volume, pitch, delay, oneShot   a clip started (or was scheduled)
//   stop       source, clip                                  a playing source was stopped
//   mute       source, muted                                 a source was muted or unmuted
//   widget     id, shown                                     an image or text shown or hidden
//   alpha      id, widget ("image"|"text"), edge (0|1), alpha  its alpha reached 0 or 1
//   item       id, action ("taken"|"dropped"|"thrown")
//   door       id, open
//   padlock    id                                            a padlock opened
//   scene      name
//   timescale  from, to
//   caught     by                                            the controls were taken away
//   killed     by                                            the death screen came up
//   chapter    scene, progress                               a chapter's goal was reached
//   stalker    id, state ("standing"|"chasing"|"held"), distance  a follower's state changed
//   setting    key, value (null once deleted; "*" for all)   a stored setting changed
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace nw {

struct Time;
class GameObject;

class EventLog {
  public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Writes to `file` (none when empty) and echoes the kinds named in `echoKinds` (a
    // comma-separated list, or "all") to standard error. False with the reason in err.
    bool open(const std::filesystem::path& file, std::string_view echoKinds, const Time& time,
              std::string& err);
    // The line most recently written (tests).
    const std::string& lastLine() const { return line_; }

    void soundStarted(const GameObject& source, std::string_view clip, float volume, float pitch,
                      float delay, bool oneShot);
    void soundStopped(const GameObject& source, std::string_view clip);
    void soundMuted(const GameObject& source, bool muted);
    void widget(std::string_view id, bool shown);
    void alphaReached(std::string_view id, bool text, int edge, float alpha);
    void item(const GameObject& item, std::string_view action);
    void door(const GameObject& door, bool open);
    void padlockOpened(const GameObject& padlock);
    void sceneLoaded(std::string_view name);
    void timeScale(float from, float to);
    void playerCaught(const GameObject& by);
    void playerKilled(const GameObject& by);
    void chapterEnded(std::string_view scene, int progress);
    void stalker(const GameObject& who, std::string_view state, float distance);
    void settingInt(std::string_view key, int value);
    void settingFloat(std::string_view key, float value);
    void settingString(std::string_view key, std::string_view value);
    void settingDeleted(std::string_view key);  // "*": every key

    // How an object is named in the log: its scene id, or its name for objects made at
    // run time.
    static std::string_view idOf(const GameObject& o);

  private:
    void begin(std::string_view kind);
    void str(std::string_view key, std::string_view value);
    void num(std::string_view key, double value);
    void flag(std::string_view key, bool value);
    void end();

    const Time* time_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string echo_;  // ",kind,kind," or "all"
    std::string line_;
    bool echoThis_ = false;
};

}  // namespace nw
