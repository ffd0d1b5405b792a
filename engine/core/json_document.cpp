#include "engine/core/json_document.h"

#include <vector>

namespace nw {

namespace {

using json = nlohmann::json;

// Follows where the parser is, so that a fault can be told in the scene's own terms. Builds
// nothing: it reads again a document the builder below refused.
class PathTracker final : public json::json_sax_t {
  public:
    struct Frame {
        bool array = false;
        std::size_t index = 0;  // items seen so far, in a list
        std::string key;        // the key being read, in an object
        std::string id, type;   // the object's "id" and "type" once read
    };

    std::vector<Frame> frames;
    bool tooDeep = false;
    std::size_t failedAt = 0;
    std::string failure;

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& s) override {
        if (!frames.empty() && !frames.back().array) {
            if (frames.back().key == "id") frames.back().id = s;
            if (frames.back().key == "type") frames.back().type = s;
        }
        return value();
    }
    bool binary(binary_t&) override { return value(); }
    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& k) override {
        frames.back().key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        failedAt = position;
        failure = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error
        // ..." -> "syntax error ...": the position is told the same way for every fault.
        if (const auto colon = failure.find(": ");
            colon != std::string::npos && failure.find("parse error") != std::string::npos)
            failure = failure.substr(colon + 2);
        else if (const auto close = failure.find("] "); close != std::string::npos)
            failure = failure.substr(close + 2);
        return false;
    }

    // The object, component and field around the fault, as the scene loader names them.
    std::string where() const {
        std::string object, component, field, path;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const std::string step =
                f.array ? "[" + std::to_string(f.index) + "]" : (path.empty() ? "" : ".") + f.key;
            // A deep path is cut short: where it starts is what finds it in the file.
            if (i < 6)
                path += step;
            else if (i == 6)
                path += "...";
            if (i == 0) continue;
            const Frame& up = frames[i - 1];
            const bool inList = up.array && i >= 2 && !frames[i - 2].array;
            if (inList && frames[i - 2].key == "objects")
                object =
                    f.id.empty() ? "number " + std::to_string(up.index + 1) : "\"" + f.id + "\"";
            if (inList && frames[i - 2].key == "components") {
                component = f.type.empty() ? "number " + std::to_string(up.index + 1)
                                           : "\"" + f.type + "\"";
                field = f.key.empty() ? "" : "\"" + f.key + "\"";
            }
        }
        std::string s;
        if (!object.empty()) s += "object " + object;
        if (!component.empty()) s += ", component " + component;
        if (!field.empty()) s += ", field " + field;
        if (!path.empty()) s += (s.empty() ? "at " : " (at ") + path + (s.empty() ? "" : ")");
        return s;
    }

  private:
    bool value() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
        return true;
    }
    bool open(bool array) {
        if (static_cast<int>(frames.size()) >= kMaxJsonDepth) {
            tooDeep = true;
            return false;
        }
        Frame f;
        f.array = array;
        frames.push_back(std::move(f));
        return true;
    }
    bool close() {
        frames.pop_back();
        return value();
    }
};

// Builds the document as the parser does, refusing to nest deeper than the tracker allows: a
// sound document is read in one pass, and only a faulty one is read again to tell where.
class DepthLimitedBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
  public:
    explicit DepthLimitedBuilder(json& out)
        : nlohmann::detail::json_sax_dom_parser<json>(out, false) {}
    bool start_object(std::size_t n) { return deeper() && json_sax_dom_parser::start_object(n); }
    bool start_array(std::size_t n) { return deeper() && json_sax_dom_parser::start_array(n); }
    bool end_object() { return --depth_, json_sax_dom_parser::end_object(); }
    bool end_array() { return --depth_, json_sax_dom_parser::end_array(); }

  private:
    bool deeper() { return ++depth_ <= kMaxJsonDepth; }
    int depth_ = 0;
};

std::string lineAndColumn(std::string_view text, std::size_t position) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool parseDocument(std::string_view text, const std::string& file, json& out, std::string& err) {
    try {
        DepthLimitedBuilder builder(out);
        if (json::sax_parse(text, &builder) && !builder.is_errored()) return true;
    } catch (const json::exception&) {
        // Told below, with where.
    }
    out = json();
    PathTracker tracker;
    bool ok = false;
    try {
        ok = json::sax_parse(text, &tracker);
    } catch (const json::exception& e) {
        // The parser reports its faults to the tracker; this is for anything else it throws.
        tracker.failure = e.what();
    }
    if (!ok) {
        std::string at = tracker.where();
        if (tracker.tooDeep) {
            err = file + ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels" +
                  (at.empty() ? "" : ", " + at);
            return false;
        }
        err = file + " (" + lineAndColumn(text, tracker.failedAt) +
              "): " + (at.empty() ? "" : at + ": ") + "not valid JSON (" + tracker.failure + ")";
        return false;
    }
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        err = file + ": not valid JSON";
        return false;
    }
    return true;
}

}  // namespace nw
