/*
 * Turns game happenings into JSON objects, one a line, for a file, standard error or both. Each
 * record is built in the shared buffer line_: begin() clears it and writes time, frame and kind,
 * the field writers append to it, and end() closes the object and sends it out. One record must
 * therefore be finished before the next begins. open() comes first, since it supplies the clock,
 * the file and the kinds to echo.
 */
#include "engine/core/events.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace nw {

EventLog::~EventLog() {
    if (file_) std::fclose(file_);
}

// Keeps the address of `time` rather than a copy, so that each record reads the current clock; the
// Time object must outlive the last record. An empty `file` is no error: records are then only
// echoed and kept for lastLine().
bool EventLog::open(const std::filesystem::path& file, std::string_view echoKinds, const Time& time,
                    std::string& err) {
    time_ = &time;
    if (!file.empty()) {
        file_ = std::fopen(file.string().c_str(), "wb");
        if (!file_) {
            err = "cannot write the event log " + file.string();
            return false;
        }
    }
    // The commas at both ends let begin() look for whole names: "door,item" becomes ",door,item,",
    // where ",item," is found but ",it," is not. Spaces after a comma would become part of the
    // name.
    echo_ = echoKinds == "all" ? std::string("all") : "," + std::string(echoKinds) + ",";
    line_.reserve(256);
    return true;
}

std::string_view EventLog::idOf(const GameObject& o) {
    return o.id().empty() ? std::string_view(o.name()) : std::string_view(o.id());
}

// Leaves the JSON object open, without its closing brace. Before open() there is no clock, and
// time and frame are written as 0.
void EventLog::begin(std::string_view kind) {
    line_.clear();
    char head[96];
    std::snprintf(head, sizeof head, "{\"t\":%.4f,\"frame\":%llu", time_ ? time_->time : 0.0,
                  time_ ? time_->frameCount : 0ULL);
    line_ += head;
    str("kind", kind);
    // An empty echo list is stored as ",,", which is also what an empty kind would search for; the
    // test for an empty kind keeps the two from matching.
    echoThis_ = echo_ == "all" ||
                (!kind.empty() && echo_.find("," + std::string(kind) + ",") != std::string::npos);
}

// Starts with a comma, which is right only because begin() has already written "t" and "frame".
// The value is escaped but the key is not, so keys must be plain literals, as they are throughout.
void EventLog::str(std::string_view key, std::string_view value) {
    line_ += ",\"";
    line_ += key;
    line_ += "\":\"";
    for (const char c : value) {
        switch (c) {
            case '"':
                line_ += "\\\"";
                break;
            case '\\':
                line_ += "\\\\";
                break;
            case '\n':
                line_ += "\\n";
                break;
            case '\r':
                line_ += "\\r";
                break;
            case '\t':
                line_ += "\\t";
                break;
            default:
                // Without the cast, bytes of 0x80 and up would be negative where char is signed
                // and be taken for control characters; with it, UTF-8 text passes through
                // unchanged.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char u[8];
                    std::snprintf(u, sizeof u, "\\u%04x", c);
                    line_ += u;
                } else {
                    line_ += c;
                }
        }
    }
    line_ += '"';
}

// Six significant digits hide float noise: 0.1f widened to double prints as 0.1, and a whole
// number such as 3 prints without a decimal point.
void EventLog::num(std::string_view key, double value) {
    char v[40];
    // JSON has no infinities or NaN; an unclamped fade can still run far below 0.
    if (std::isfinite(value))
        std::snprintf(v, sizeof v, "%.6g", value);
    else
        std::snprintf(v, sizeof v, "null");
    line_ += ",\"";
    line_ += key;
    line_ += "\":";
    line_ += v;
}

void EventLog::flag(std::string_view key, bool value) {
    line_ += ",\"";
    line_ += key;
    line_ += value ? "\":true" : "\":false";
}

// The newline goes only to the file, so line_ stays the bare object that lastLine() returns until
// the next begin().
void EventLog::end() {
    line_ += '}';
    if (file_) {
        std::fwrite(line_.data(), 1, line_.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);  // a crash must not take the last lines with it
    }
    if (echoThis_) std::fprintf(stderr, "event: %s\n", line_.c_str());
}

void EventLog::soundStarted(const GameObject& source, std::string_view clip, float volume,
                            float pitch, float delay, bool oneShot) {
    begin("sound");
    str("source", idOf(source));
    str("clip", clip);
    num("volume", volume);
    num("pitch", pitch);
    num("delay", delay);
    flag("oneShot", oneShot);
    end();
}

void EventLog::soundStopped(const GameObject& source, std::string_view clip) {
    begin("stop");
    str("source", idOf(source));
    str("clip", clip);
    end();
}

void EventLog::soundMuted(const GameObject& source, bool muted) {
    begin("mute");
    str("source", idOf(source));
    flag("muted", muted);
    end();
}

void EventLog::widget(std::string_view id, bool shown) {
    begin("widget");
    str("id", id);
    flag("shown", shown);
    end();
}

void EventLog::alphaReached(std::string_view id, bool text, int edge, float alpha) {
    begin("alpha");
    str("id", id);
    str("widget", text ? "text" : "image");
    num("edge", edge);
    num("alpha", alpha);
    end();
}

void EventLog::item(const GameObject& item, std::string_view action) {
    begin("item");
    str("id", idOf(item));
    str("action", action);
    end();
}

void EventLog::door(const GameObject& door, bool open) {
    begin("door");
    str("id", idOf(door));
    flag("open", open);
    end();
}

void EventLog::padlockOpened(const GameObject& padlock) {
    begin("padlock");
    str("id", idOf(padlock));
    end();
}

void EventLog::sceneLoaded(std::string_view name) {
    begin("scene");
    str("name", name);
    end();
}

void EventLog::timeScale(float from, float to) {
    begin("timescale");
    num("from", from);
    num("to", to);
    end();
}

void EventLog::playerCaught(const GameObject& by) {
    begin("caught");
    str("by", idOf(by));
    end();
}

void EventLog::playerKilled(const GameObject& by) {
    begin("killed");
    str("by", idOf(by));
    end();
}

void EventLog::chapterEnded(std::string_view scene, int progress) {
    begin("chapter");
    str("scene", scene);
    num("progress", progress);
    end();
}

void EventLog::stalker(const GameObject& who, std::string_view state, float distance) {
    begin("stalker");
    str("id", idOf(who));
    str("state", state);
    num("distance", distance);
    end();
}

// The setting writers share one kind and differ in the JSON type of "value": numbers stay bare,
// while settingString() quotes even text that looks like a number.
void EventLog::settingInt(std::string_view key, int value) {
    begin("setting");
    str("key", key);
    num("value", value);
    end();
}

void EventLog::settingFloat(std::string_view key, float value) {
    begin("setting");
    str("key", key);
    num("value", value);
    end();
}

void EventLog::settingString(std::string_view key, std::string_view value) {
    begin("setting");
    str("key", key);
    str("value", value);
    end();
}

void EventLog::settingDeleted(std::string_view key) {
    begin("setting");
    str("key", key);
    // Written by hand because str() would quote it, giving the text "null" instead of a JSON null.
    line_ += ",\"value\":null";
    end();
}

}  // namespace nw
