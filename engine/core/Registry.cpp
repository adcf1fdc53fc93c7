/*
 * Holds the process-wide table of component descriptions and the parts of the JSON conversion that
 * need no template. Registration fills two indexes, by name and by C++ type; scene data looks up
 * by name, while calls on a live component go through its type. Invoking a method or writing a
 * field finds the entry and hands over to the function stored in it, which does the conversion. An
 * unknown name is reported through the return value, an unsuitable value through FieldError.
 */
#include "engine/core/Registry.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace tc {
namespace {
struct RegistryState {
    // Every description stays alive for the process: components point at theirs.
    std::vector<std::unique_ptr<TypeInfo>> owned;
    // Sorted by name, which gives all() its stable order.
    std::map<std::string, const TypeInfo*> byName;
    // Keyed by the exact class, so a class derived from a registered one is not found here unless
    // it is registered itself.
    std::map<std::type_index, const TypeInfo*> byType;
};
// A function-local static is built on first use. Registrations run from static initialisers in
// other .cpp files, whose order is not fixed, so a plain global might not be constructed yet.
RegistryState& st() {
    static RegistryState s;
    return s;
}
const char* argName(ArgType a) {
    switch (a) {
        case ArgType::None: return "no argument";
        case ArgType::Bool: return "a boolean";
        case ArgType::Int: return "an integer";
        case ArgType::Float: return "a number";
        case ArgType::String: return "a string";
    }
    return "?";
}
}  // namespace

// The result points into the fields vector, so adding a field can invalidate it. The first entry
// with the name wins.
const FieldInfo* TypeInfo::field(const std::string& n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

std::string jsonTypeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    // The integer test must come before is_number(), which is true for integers as well.
    if (v.is_number_integer()) return "an integer";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    return "an object";
}

const std::string& registeredName(std::type_index t) {
    static const std::string none;
    const TypeInfo* i = Registry::find(t);
    return i ? i->name : none;
}

void Codec<int>::set(int& v, const json& j, FieldContext&, SceneObject&) {
    if (!j.is_number_integer()) throw FieldError("expected an integer, got " + jsonTypeName(j));
    // Read as 64 bits first, so that 3000000000 is refused by the range check instead of being cut
    // down to an int.
    auto x = j.get<int64_t>();
    if (x < INT32_MIN || x > INT32_MAX) throw FieldError("integer out of range");
    v = int(x);
}

json Codec<float>::get(const float& v) {
    // JSON has no NaN or infinity, and the library would dump them as null; strings keep them
    // visible in a dump.
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

void Codec<float>::set(float& v, const json& j, FieldContext&, SceneObject&) {
    if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
    v = j.get<float>();
}

namespace {
float num(const json& j, size_t i) {
    if (!j[i].is_number()) throw FieldError("expected numbers in the array");
    return j[i].get<float>();
}
}  // namespace

void Codec<Vec2>::set(Vec2& v, const json& j, FieldContext&, SceneObject&) {
    if (!j.is_array() || j.size() != 2) throw FieldError("expected [x, y], got " + jsonTypeName(j));
    v = {num(j, 0), num(j, 1)};
}

void Codec<Vec3>::set(Vec3& v, const json& j, FieldContext&, SceneObject&) {
    if (!j.is_array() || j.size() != 3) throw FieldError("expected [x, y, z], got " + jsonTypeName(j));
    v = {num(j, 0), num(j, 1), num(j, 2)};
}

void Codec<Color>::set(Color& c, const json& j, FieldContext&, SceneObject&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Two hex digits become 0..1: "#ff8000" gives r = 255/255 = 1, g = 128/255 = about
            // 0.502, b = 0, and alpha 1 because the string has no fourth pair.
            auto hex = [&](size_t at) { return float(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
            // std::stoi throws when it finds no hex digits; the exception is swallowed so that the
            // FieldError below reports the whole string.
            try {
                c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
                return;
            } catch (const std::exception&) {
            }
        }
        throw FieldError("expected a colour \"#rrggbb\" or [r, g, b, a], got \"" + s + "\"");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError("expected a colour [r, g, b] or [r, g, b, a], got " + jsonTypeName(j));
    c = {num(j, 0), num(j, 1), num(j, 2), j.size() == 4 ? num(j, 3) : 1.0f};
}

// Only JSON null clears a reference. An empty string resolves to nothing in SceneFieldContext and
// therefore ends in the "does not resolve" error, like a misspelt path.
SceneObject* resolveRefValue(const json& j, FieldContext& ctx, SceneObject& from) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) throw FieldError("expected a reference path, got " + jsonTypeName(j));
    SceneObject* o = ctx.resolve(j.get<std::string>(), from);
    if (!o) throw FieldError("reference path does not resolve: " + j.get<std::string>());
    return o;
}

json refValue(const SceneObject* o) { return o ? json(o->path()) : json(nullptr); }

SceneObject* SceneFieldContext::resolve(const std::string& path, SceneObject& from) {
    if (path.empty()) return nullptr;
    if (path[0] == '/') return from.scene().findByPath(path);
    return from.find(path);
}

const TypeInfo* Registry::find(const std::string& name) {
    auto& s = st();
    auto it = s.byName.find(name);
    return it == s.byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index t) {
    auto& s = st();
    auto it = s.byType.find(t);
    return it == s.byType.end() ? nullptr : it->second;
}

const TypeInfo* Registry::findByInstance(const Component& c) { return find(std::type_index(typeid(c))); }

std::vector<const TypeInfo*> Registry::all() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, i] : st().byName) out.push_back(i);
    return out;
}

// The maps store raw pointers, so the description must end up in owned, and it is moved there last
// because the lines before still read it. A class whose name is already taken is left out of
// byName but stays reachable by type, so its live components keep working with their own fields.
void Registry::add(std::unique_ptr<TypeInfo> info) {
    auto& s = st();
    s.byType[info->type] = info.get();
    // Two classes registered under one name: scene files keep meaning the first.
    if (!s.byName.emplace(info->name, info.get()).second)
        Log::write("component type name registered twice: " + info->name + "; scene files use the first");
    s.owned.push_back(std::move(info));
}

ArgType argTypeOf(const json& j) {
    if (j.is_boolean()) return ArgType::Bool;
    if (j.is_number_integer()) return ArgType::Int;
    if (j.is_number()) return ArgType::Float;
    if (j.is_string()) return ArgType::String;
    return ArgType::None;
}

void invokeArgError(const std::string& method, ArgType want, const json* got) {
    throw FieldError(method + " takes " + argName(want) + ", got " + (got ? jsonTypeName(*got) : "no argument"));
}

// Prefers the description the component already points at and falls back to a lookup by class.
// False also covers a component whose class is not registered.
bool Registry::invoke(Component& c, const std::string& method, const json* arg) {
    const TypeInfo* t = c.typeInfo() ? c.typeInfo() : findByInstance(c);
    if (!t) return false;
    const MethodInfo* m = t->method(method);
    if (!m) return false;
    m->invoke(c, arg);
    return true;
}

// An unknown field returns false, but a known one without a setter throws, so the caller can tell
// a wrong name from a read-only value.
bool Registry::setField(Component& c, const std::string& field, const json& value, FieldContext& ctx) {
    const TypeInfo* t = findByInstance(c);
    if (!t) return false;
    const FieldInfo* f = t->field(field);
    if (!f) return false;
    if (!f->set) throw FieldError("field " + field + " is read-only");
    f->set(c, value, ctx);
    return true;
}

std::optional<json> Registry::getField(const Component& c, const std::string& field) {
    const TypeInfo* t = findByInstance(c);
    if (!t) return std::nullopt;
    const FieldInfo* f = t->field(field);
    if (!f) return std::nullopt;
    return f->get(c);
}

// The JSON object sorts its keys, so the output is alphabetical whatever the order of
// registration.
json Registry::fields(const Component& c) {
    json out = json::object();
    if (const TypeInfo* t = findByInstance(c))
        for (auto& f : t->fields) out[f.name] = f.get(c);
    return out;
}

}  // namespace tc
