/*
 * Converts the JSON of scene files into component fields and resolves the references in it.
 * readField() checks the range of the numbers, then calls the field's own reader, which ends in a
 * FieldCodec here or in the header. Reference codecs split the text with ReferenceText::parse, ask
 * the FieldContext for the object and, where a component is wanted, let resolveComponent() choose
 * it. Failures return false or null, with most readers leaving a message in err for the loader.
 */
#include "engine/core/fields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"

namespace nw {

namespace {
// Demands exactly n entries and writes them to out one by one, so a failure part way leaves the
// earlier ones changed. Callers pass the address of a vector's x, which relies on its members
// lying next to each other in order.
bool readFloats(const json& j, float* out, std::size_t n, std::string& err) {
    if (!j.is_array() || j.size() != n) {
        err = "expected a list of " + std::to_string(n) + " numbers";
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number())
            return err = "expected a list of " + std::to_string(n) + " numbers", false;
        out[i] = j[i].get<float>();
        // Tested after narrowing to float: 1e39 is finite as a double but too large for a float.
        if (!std::isfinite(out[i])) return err = "numbers must be finite", false;
    }
    return true;
}
}  // namespace

bool FieldCodec<float>::read(const json& j, float& v, FieldContext&, std::string& err) {
    if (!j.is_number()) return err = "expected a number", false;
    v = j.get<float>();
    if (!std::isfinite(v)) return err = "expected a finite number", false;
    return true;
}
bool FieldCodec<vec2>::read(const json& j, vec2& v, FieldContext&, std::string& err) {
    return readFloats(j, &v.x, 2, err);
}
bool FieldCodec<vec3>::read(const json& j, vec3& v, FieldContext&, std::string& err) {
    return readFloats(j, &v.x, 3, err);
}
bool FieldCodec<vec4>::read(const json& j, vec4& v, FieldContext&, std::string& err) {
    return readFloats(j, &v.x, 4, err);
}

bool FieldCodec<Color>::read(const json& j, Color& v, FieldContext&, std::string& err) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Skips the first character, which is compared with '#' below; an empty string has none to
        // skip, and the size test then refuses it.
        const bool hex = std::all_of(s.begin() + (s.empty() ? 0 : 1), s.end(), [](char ch) {
            return std::isxdigit(static_cast<unsigned char>(ch)) != 0;
        });
        // strtoul alone would take "#-12345" or "# 12345" as a number.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' && hex) {
            char* end = nullptr;
            const unsigned long x = std::strtoul(s.c_str() + 1, &end, 16);
            if (end && *end == 0) {
                // With eight digits the lowest byte is alpha and is shifted off: "#ff800040" gives
                // rgb 0xff8000, so red 1, green 128/255, blue 0 and alpha 64/255. With six digits
                // alpha is 1.
                const bool alpha = s.size() == 9;
                const unsigned long rgb = alpha ? x >> 8 : x;
                v = Color(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f,
                          (rgb & 255) / 255.0f, alpha ? (x & 255) / 255.0f : 1.0f);
                return true;
            }
        }
        return err = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]", false;
    }
    // Starts at 1 so that a list of three numbers leaves the colour opaque.
    float c[4] = {1, 1, 1, 1};
    if (j.is_array() && j.size() == 3) {
        if (!readFloats(j, c, 3, err)) return false;
    } else if (!readFloats(j, c, 4, err)) {
        err = "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
        return false;
    }
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
}

// Splits "#door:Hinge[1]" into id "door", type "Hinge" and index 1; without a type or an index
// those stay "" and 0. On false, out may be partly filled and must not be used.
bool ReferenceText::parse(std::string_view t, ReferenceText& out) {
    if (t.size() < 2 || t[0] != '#') return false;
    t.remove_prefix(1);
    out = ReferenceText{};
    const auto colon = t.find(':');
    out.id = std::string(t.substr(0, colon));
    if (out.id.empty()) return false;
    if (colon == std::string_view::npos) return true;
    std::string_view type = t.substr(colon + 1);
    if (const auto br = type.find('['); br != std::string_view::npos) {
        if (type.back() != ']') return false;
        // The text between the brackets: for "Hinge[1]" the size is 8 and br is 5, which leaves
        // one character.
        const std::string idx(type.substr(br + 1, type.size() - br - 2));
        char* end = nullptr;
        const long i = std::strtol(idx.c_str(), &end, 10);
        // The empty test is needed for "Hinge[]": strtol then stops at the terminator at once,
        // just as after a good number. Text after the digits, as in "1x", fails on *end.
        if (idx.empty() || *end != 0 || i < 0) return false;
        out.index = static_cast<int>(i);
        type = type.substr(0, br);
    }
    out.type = std::string(type);
    // Refuses a colon with no type name after it, as in "#door:" or "#door:[1]".
    return !out.type.empty();
}

// The index counts only components that pass both the type test and `matches`, in the object's
// component order. A reference without a type has index 0 from the parser and so takes the first
// match.
Component* resolveComponent(GameObject& obj, const ReferenceText& ref, FieldContext& ctx,
                            const std::function<bool(Component*)>& matches, std::string& err) {
    const ComponentType* type = nullptr;
    if (!ref.type.empty()) {
        type = ctx.componentType(ref.type);
        if (!type) {
            err = "unknown component type \"" + ref.type + "\" in reference \"#" + ref.id + ":" +
                  ref.type + "\"";
            return nullptr;
        }
    }
    int seen = 0;
    for (const auto& c : obj.components()) {
        if (type && !type->isInstance(*c)) continue;
        if (!matches(c.get())) continue;
        // Counts from 0: with index 1 the first match compares 0 and is passed over, and the
        // second compares 1 and is returned.
        if (seen++ == ref.index) return c.get();
    }
    err =
        "object \"" + ref.id + "\" has no " +
        (ref.type.empty() ? std::string("component of the wanted type") : "\"" + ref.type + "\"") +
        (ref.index ? " number " + std::to_string(ref.index) : "");
    return nullptr;
}

// A JSON null is a valid empty reference and gives a null pointer. A type suffix is refused,
// because the field wants the object itself.
bool FieldCodec<GameObject*>::read(const json& j, GameObject*& v, FieldContext& ctx,
                                   std::string& err) {
    if (j.is_null()) return v = nullptr, true;
    ReferenceText ref;
    if (!j.is_string() || !ReferenceText::parse(j.get<std::string>(), ref) || !ref.type.empty())
        return err = "expected a reference \"#id\"", false;
    v = ctx.object(ref.id);
    if (!v) return err = "reference \"" + j.get<std::string>() + "\" does not resolve", false;
    return true;
}
json FieldCodec<GameObject*>::write(GameObject* v) {
    return v ? json("#" + v->id()) : json();
}

bool FieldCodec<Transform*>::read(const json& j, Transform*& v, FieldContext& ctx,
                                  std::string& err) {
    GameObject* o = nullptr;
    if (!FieldCodec<GameObject*>::read(j, o, ctx, err)) return false;
    v = o ? &o->transform() : nullptr;
    return true;
}
json FieldCodec<Transform*>::write(Transform* v) {
    return v ? json("#" + v->gameObject().id()) : json();
}

// A component without a type record is written as a plain "#id".
json writeComponentRef(const Component* c) {
    if (!c) return json();
    std::string s = "#" + c->gameObject().id();
    if (c->type()) s += ":" + c->type()->name;
    return s;
}

// Splits at the last dot, so "#door:Door.OnClickDoor" gives the reference "#door:Door" and the
// operation "OnClickDoor", and an id may itself contain dots. The handler is cleared first, so
// null or a failure leaves it unbound.
bool FieldCodec<Handler>::read(const json& j, Handler& v, FieldContext& ctx, std::string& err) {
    v = Handler{};
    if (j.is_null()) return true;
    if (!j.is_string()) return err = "expected \"#id:Type.Operation\"", false;
    const std::string text = j.get<std::string>();
    const auto dot = text.rfind('.');
    ReferenceText ref;
    if (dot == std::string::npos || dot + 1 >= text.size() ||
        !ReferenceText::parse(std::string_view(text).substr(0, dot), ref))
        return err = "expected \"#id:Type.Operation\", got \"" + text + "\"", false;
    const std::string op = text.substr(dot + 1);
    GameObject* obj = ctx.object(ref.id);
    if (!obj) return err = "handler \"" + text + "\" names an object that does not exist", false;
    // Only components that have the operation count as matches, which is how "#id.Operation" finds
    // its target without a type.
    Component* target = resolveComponent(
        *obj, ref, ctx,
        [&](Component* c) { return c->type() && c->type()->operation(op) != nullptr; }, err);
    if (!target) {
        err = "handler \"" + text + "\": no component there has the operation \"" + op + "\"";
        return false;
    }
    v.target = target;
    // Points into the component type's list of operations, so that list must not change or move
    // while the handler is in use.
    v.call = target->type()->operation(op);
    v.text = text;
    return true;
}

// Both bounds are allowed. Anything that is not a number passes, so that "#rrggbb" colours and
// references get through and a wrong type is reported by the codec. For 0 to 1, the list [0.5, 2]
// fails with "2 is out of range (0 to 1)".
bool numbersInRange(const json& j, double lo, double hi, std::string& err) {
    auto check = [&](const json& x) {
        if (!x.is_number()) return true;
        const double d = x.get<double>();
        if (d >= lo && d <= hi) return true;
        char bounds[64];
        std::snprintf(bounds, sizeof bounds, "%g to %g", lo, hi);
        err = x.dump() + " is out of range (" + bounds + ")";
        return false;
    };
    if (!j.is_array()) return check(j);
    for (const json& x : j) {
        if (!x.is_array()) {
            if (!check(x)) return false;
            continue;
        }
        for (const json& y : x)
            if (!check(y)) return false;
    }
    return true;
}

// The && keeps an out-of-range value from ever reaching the component, as the reader is not
// called.
bool readField(const FieldInfo& f, Component& c, const json& j, FieldContext& ctx,
               std::string& err) {
    return numbersInRange(j, f.min, f.max, err) && f.read(c, j, ctx, err);
}

const FieldInfo* ComponentType::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Returns the address of the stored function, not a copy, or null for an unknown name; the Handler
// codec uses the null to pass over components.
const std::function<void(Component&)>* ComponentType::operation(std::string_view n) const {
    for (const auto& [name, fn] : operations)
        if (name == n) return &fn;
    return nullptr;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// Gives null for a type that has no make function, so callers must check the result before using
// it.
Component* ComponentRegistry::create(const ComponentType& type, GameObject& obj) const {
    if (!type.make) return nullptr;
    return &obj.attach(type.make(), type.hooks, &type);
}

}  // namespace nw
