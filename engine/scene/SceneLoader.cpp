/*
 * Turns JSON scene text into a Scene and collects the issues it meets, so one load can report
 * many. loadText gets the parsed document through a shared cache, then a Builder makes two passes.
 * sceneFile creates assets, objects and components in file order, expands templates recursively
 * and queues the component fields; writeFields sets those fields once the whole hierarchy exists.
 * The queue points into the parsed documents, so they must live until the second pass is over. If
 * the build adds even one issue, the scene is dropped and null is returned.
 */
#include "engine/scene/SceneLoader.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "engine/core/AssetSections.h"
#include "engine/core/Log.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneManager.h"

namespace tc {
namespace fs = std::filesystem;
using Value = JsonDocument::Value;

// Gives, for example, "a.json:3:5: at /objects/0: message". The "at" part is left out when the
// issue has no path in the document, as for a file that cannot be read.
std::string SceneIssue::text() const {
    std::string out = file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    if (!jsonPath.empty()) out += "at " + jsonPath + ": ";
    return out + message;
}

namespace {

// Copies a document value, with everything below it, into the ordinary json that the field setters
// take. Signed and unsigned integers are kept apart so that values above the int64 range survive.
// Null, and types not listed, become null.
json plain(const Value& v) {
    switch (v.type()) {
        case Value::value_t::object: {
            json o = json::object();
            for (auto& [k, x] : v.items()) o[k] = plain(x);
            return o;
        }
        case Value::value_t::array: {
            json a = json::array();
            for (auto& x : v) a.push_back(plain(x));
            return a;
        }
        case Value::value_t::string: return v.get<std::string>();
        case Value::value_t::boolean: return v.get<bool>();
        case Value::value_t::number_integer: return v.get<int64_t>();
        case Value::value_t::number_unsigned: return v.get<uint64_t>();
        case Value::value_t::number_float: return v.get<double>();
        default: return nullptr;
    }
}

// A parsed file with the label its issues carry. Holding the pointer is what marks the document as
// lent in ParsedTexts.
struct Doc {
    std::string file;
    std::shared_ptr<const JsonDocument> json;
};

// The documents of the last texts read, keyed by the whole text: every start of a
// mission loads the same scene file and its templates again, and their parse is what
// a load costs most. Kept while the texts together stay under kKeptBytes.
// A changed file is a different text and is parsed anew. A document is lent to one
// load at a time (its positions are made lazily on first use); a second load of the
// same text while the first still holds it parses its own.
class ParsedTexts {
public:
    static constexpr size_t kKeptBytes = size_t(4) << 20;

    std::shared_ptr<const JsonDocument> parse(const std::string& text, JsonDocument::Problem& problem) {
        // The hash is a cheap first test; the full text comparison decides, so two texts with
        // equal hashes are not mixed up.
        const size_t h = std::hash<std::string>{}(text);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                if (it->hash != h || it->text != text) continue;
                // A count of 1 means only the cache holds the document. If a load still has it,
                // the search stops and a separate copy is parsed below.
                if (it->doc.use_count() != 1) break;
                // With A, B, C kept and a hit on C, the order becomes C, A, B, so the least
                // recently used text stays at the back, where eviction starts.
                std::rotate(kept_.begin(), it, it + 1);  // most recent first
                return kept_.front().doc;
            }
        }
        // Parsed without the lock, so loads on other threads are not held up. Another load may
        // store the same text meanwhile, which is why the list is searched again before inserting.
        auto parsed = JsonDocument::parse(text, problem);
        if (!parsed) return nullptr;
        auto doc = std::make_shared<const JsonDocument>(std::move(*parsed));
        std::lock_guard<std::mutex> lock(mutex_);
        bool known = false;
        for (auto& k : kept_) known = known || (k.hash == h && k.text == text);
        // A text larger than the whole budget is not kept. One that is kept fits by itself, so the
        // loop below drops older entries and stops at the latest when the new one is alone.
        if (!known && text.size() <= kKeptBytes) {
            kept_.insert(kept_.begin(), Kept{h, text, doc});
            keptBytes_ += text.size();
            while (keptBytes_ > kKeptBytes) {
                keptBytes_ -= kept_.back().text.size();
                kept_.pop_back();
            }
        }
        return doc;
    }

private:
    struct Kept {
        size_t hash;
        std::string text;
        std::shared_ptr<const JsonDocument> doc;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;  // the most recently used first
    size_t keptBytes_ = 0;
};

std::shared_ptr<const JsonDocument> parseShared(const std::string& text, JsonDocument::Problem& problem) {
    // One cache for all loaders. Its initialisation is thread-safe by the language, and its mutex
    // guards the uses after that.
    static ParsedTexts parsed;
    return parsed.parse(text, problem);
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Keys outside these sets are reported as issues, and an issue fails the load, so a key newly read
// by properties or object must be added here too. "assets" is missing because object accepts it
// only at the root of a template.
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                           "components", "children"};
const std::set<std::string> kInstanceKeys = {"template", "name", "tag", "active", "position", "rotation",
                                             "scale", "overrides", "components", "children"};

// Builds one scene: call sceneFile once, then writeFields. The loader, scene, issue list and the
// Doc passed in are held by reference or pointer and must outlive it.
class Builder {
public:
    Builder(const SceneLoader& loader, Scene& scene, std::vector<SceneIssue>& issues)
        : loader_(loader), scene_(scene), issues_(issues), scratch_(scene, "scratch") {}

    void sceneFile(const Doc& d) {
        const Value& root = d.json->root();
        if (!root.is_object()) {
            issue(d, "", "a scene file is an object with \"objects\" (and optionally \"assets\")");
            return;
        }
        // Unknown keys are reported but do not stop the build, so the rest of the file is still
        // examined in the same load.
        for (auto& [k, v] : root.items())
            if (k != "objects" && k != "assets") issue(d, JsonDocument::child("", k), "unknown key \"" + k + "\"");
        if (root.contains("assets")) assets(d, root["assets"], "/assets");
        if (!root.contains("objects")) return;
        const Value& objs = root["objects"];
        if (!objs.is_array()) {
            issue(d, "/objects", "expected an array of objects");
            return;
        }
        for (size_t i = 0; i < objs.size(); ++i) entry(d, objs[i], JsonDocument::child("/objects", i), nullptr);
    }

    void writeFields() {
        // Must come before the loop: once the setters run, assets are asked for one at a time and
        // nothing is gained by fetching them together.
        prefetchAssets();
        SceneFieldContext ctx;
        for (auto& p : pending_) {
            std::string ptr = p.ptr;
            std::string what = p.type + "." + p.field->name + ": ";
            try {
                // Fields are set in the order they were queued. A failure is reported and the loop
                // goes on to the next field.
                p.field->set(*p.component, plain(*p.value), ctx);
            } catch (const FieldError& e) {
                std::string m = e.what();
                // Arrays name the failing element as "[i]: ..."; point at it.
                while (m.size() > 2 && m[0] == '[') {
                    // For the pointer "/f" and the message "[2]: [0]: bad", the first round finds
                    // "]: " at 2, adds "/2" and drops five characters; the second adds "/0". The
                    // issue then points at "/f/2/0" and says "bad".
                    size_t close = m.find("]: ");
                    if (close == std::string::npos) break;
                    ptr = ptr + "/" + m.substr(1, close - 1);
                    m = m.substr(close + 3);
                }
                issue(*p.doc, ptr, what + m);
            } catch (const std::exception& e) {
                issue(*p.doc, ptr, what + e.what());
            }
        }
    }

private:
    // The assets the fields name, made together where their kind can (meshes are read
    // on several threads) before the fields are written one by one.
    void prefetchAssets() {
        // Only strings are collected; a value of another type is left for its setter to deal with.
        // A name used by several fields is listed several times.
        std::map<std::string, std::vector<std::string>> byKind;
        for (auto& p : pending_) {
            const FieldInfo& f = *p.field;
            if (f.type == FieldType::Asset && p.value->is_string()) {
                byKind[f.detail].push_back(p.value->get<std::string>());
            } else if (f.type == FieldType::Array && f.elementType == FieldType::Asset && p.value->is_array()) {
                for (auto& e : *p.value)
                    if (e.is_string()) byKind[f.detail].push_back(e.get<std::string>());
            }
        }
        for (auto& [kind, names] : byKind) Assets::prefetch(kind, names);
    }

    // A field value waiting to be written. The pointers are borrowed: value and doc lead into a
    // document held by loadText or templates_, and component belongs to the scene being built. ptr
    // is the value's path in the document, kept for error positions.
    struct Pending {
        Component* component;
        const FieldInfo* field;
        std::string type;
        const Value* value;
        const Doc* doc;
        std::string ptr;
    };

    // The position is looked up in d, so ptr must belong to that same document. Issues inside a
    // template are therefore raised with the template's Doc, not with that of the file using it.
    void issue(const Doc& d, const std::string& ptr, std::string message) {
        auto [l, c] = d.json->position(ptr);
        issues_.push_back({d.file, l, c, ptr, std::move(message)});
    }

    // Used for scene files and template files alike. Sections and their keys come from
    // AssetSections, so a section added there needs no change here.
    void assets(const Doc& d, const Value& a, const std::string& ptr) {
        if (!a.is_object()) {
            std::string names;
            // Builds a list such as "a", "b" from the registered sections, so the message follows
            // them.
            for (const AssetSection* s : AssetSections::all()) names += (names.empty() ? "\"" : ", \"") + s->name + "\"";
            issue(d, ptr, "expected an object with " + names);
            return;
        }
        for (auto& [k, v] : a.items()) {
            std::string kp = JsonDocument::child(ptr, k);
            const AssetSection* section = AssetSections::find(k);
            if (!section) {
                issue(d, kp, "unknown asset section \"" + k + "\"");
                continue;
            }
            if (!v.is_array()) {
                issue(d, kp, "expected an array of " + section->name);
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i) asset(d, *section, v[i], JsonDocument::child(kp, i));
        }
    }

    // Goes through all keys even after a bad one, so that one load reports every wrong key of the
    // asset.
    void asset(const Doc& d, const AssetSection& section, const Value& m, const std::string& ptr) {
        const std::string& kind = section.kind;
        if (!m.is_object()) {
            issue(d, ptr, "expected a " + kind + " object");
            return;
        }
        std::shared_ptr<Asset> made = section.make();
        bool ok = true;
        SceneFieldContext ctx;
        for (auto& [k, v] : m.items()) {
            std::string kp = JsonDocument::child(ptr, k);
            const AssetSection::Key* key = section.key(k);
            if (!key) {
                issue(d, kp, "unknown " + kind + " key \"" + k + "\"");
                ok = false;
                continue;
            }
            try {
                key->set(*made, plain(v), ctx, scratch_);
            } catch (const FieldError& e) {
                issue(d, kp, kind + " " + k + ": " + e.what());
                ok = false;
            }
        }
        if (made->name.empty()) {
            issue(d, ptr, "a " + kind + " needs a \"name\"");
            ok = false;
        }
        // Added only if every key was accepted and there is a name, so a half-filled asset does
        // not get into the table.
        if (ok) Assets::addAny(kind, made);
    }

    // An object entry or a template instance.
    SceneObject* entry(const Doc& d, const Value& e, const std::string& ptr, SceneObject* parent) {
        if (!e.is_object()) {
            issue(d, ptr, "expected an object entry, got " + std::string(e.type_name()));
            return nullptr;
        }
        // The "template" key alone decides which kind of entry this is. Each branch then checks
        // the keys against its own set.
        if (e.contains("template")) return instance(d, e, ptr, parent);
        return object(d, e, ptr, parent, false);
    }

    // The entry must have a "name" key. A slash is refused because it separates names in the
    // object paths that overrides use. name is written only on success.
    bool checkName(const Doc& d, const Value& e, const std::string& ptr, std::string& name) {
        const Value& n = e["name"];
        if (!n.is_string() || n.get<std::string>().empty() || n.get<std::string>().find('/') != std::string::npos) {
            issue(d, JsonDocument::child(ptr, "name"), "an object name is a non-empty string without '/'");
            return false;
        }
        name = n.get<std::string>();
        return true;
    }

    // Creates the object first, then fills it, so children can be given it as their parent.
    // Without a valid name nothing is created, and the components and children under the entry are
    // not examined. templateRoot additionally allows "assets", which instance has already handled.
    SceneObject* object(const Doc& d, const Value& e, const std::string& ptr, SceneObject* parent, bool templateRoot) {
        for (auto& [k, v] : e.items())
            if (!kObjectKeys.count(k) && !(templateRoot && k == "assets"))
                issue(d, JsonDocument::child(ptr, k), "unknown object key \"" + k + "\"");
        std::string name;
        if (!e.contains("name")) {
            issue(d, ptr, "an object needs a \"name\"");
            return nullptr;
        }
        if (!checkName(d, e, ptr, name)) return nullptr;
        SceneObject& o = scene_.createObject(name, parent);
        properties(d, e, ptr, o);
        if (e.contains("components")) components(d, e["components"], JsonDocument::child(ptr, "components"), o);
        if (e.contains("children")) children(d, e["children"], JsonDocument::child(ptr, "children"), o);
        return &o;
    }

    void children(const Doc& d, const Value& ch, const std::string& ptr, SceneObject& o) {
        if (!ch.is_array()) {
            issue(d, ptr, "expected an array of child objects");
            return;
        }
        for (size_t i = 0; i < ch.size(); ++i) entry(d, ch[i], JsonDocument::child(ptr, i), &o);
    }

    // out may be used only when the result is true; on failure the issue has already been raised.
    bool vec3(const Doc& d, const Value& v, const std::string& ptr, Vec3& out) {
        try {
            Codec<Vec3>::set(out, plain(v), ctx_, scratch_);
            return true;
        } catch (const FieldError& e) {
            issue(d, ptr, e.what());
            return false;
        }
    }

    // tag, active, position, rotation (Euler degrees), scale.
    void properties(const Doc& d, const Value& e, const std::string& ptr, SceneObject& o) {
        // Keys that are absent leave the object as it is. That matters because this also runs on
        // an object built from a template, with the instance's keys and then with overrides: a
        // template's scale stays unless one of them gives another.
        if (e.contains("tag")) {
            if (e["tag"].is_string())
                o.setTag(e["tag"].get<std::string>());
            else
                issue(d, JsonDocument::child(ptr, "tag"), "expected a string");
        }
        if (e.contains("active")) {
            if (e["active"].is_boolean())
                o.setActive(e["active"].get<bool>());
            else
                issue(d, JsonDocument::child(ptr, "active"), "expected a boolean");
        }
        // Shared by the three keys below. Each setter runs only if its own vec3 succeeded, so a
        // bad rotation cannot pick up the position read before it.
        Vec3 v;
        if (e.contains("position") && vec3(d, e["position"], JsonDocument::child(ptr, "position"), v))
            o.transform().setLocalPosition(v);
        if (e.contains("rotation") && vec3(d, e["rotation"], JsonDocument::child(ptr, "rotation"), v))
            o.transform().setLocalEulerAngles(v);
        if (e.contains("scale") && vec3(d, e["scale"], JsonDocument::child(ptr, "scale"), v))
            o.transform().setLocalScale(v);
    }

    void components(const Doc& d, const Value& cs, const std::string& ptr, SceneObject& o) {
        if (!cs.is_object()) {
            issue(d, ptr, "expected an object of components by type name");
            return;
        }
        for (auto& [type, v] : cs.items()) {
            std::string tp = JsonDocument::child(ptr, type);
            // The key must be the registered type name. An unknown type is reported and the others
            // on the object are still added.
            const TypeInfo* t = Registry::find(type);
            if (!t) {
                issue(d, tp, "unknown component \"" + type + "\"");
                continue;
            }
            if (v.is_array()) {
                // Several components of one type on the object.
                for (size_t i = 0; i < v.size(); ++i) component(d, v[i], JsonDocument::child(tp, i), o, *t);
            } else {
                component(d, v, tp, o, *t);
            }
        }
    }

    void component(const Doc& d, const Value& fields, const std::string& ptr, SceneObject& o, const TypeInfo& t) {
        if (!fields.is_object()) {
            issue(d, ptr, "expected the fields of " + t.name + " as an object");
            return;
        }
        // The component is attached now, although its fields wait, so that overrides can find it
        // and fields written later can refer to it.
        Component& c = o.addComponent(t.factory());
        writeLater(d, fields, ptr, c, t);
    }

    // Checks the names now and queues the values. Queue order is writing order, and the last write
    // wins: if a template sets a field to 2 and an override sets it to 5, both are written and 5
    // remains.
    void writeLater(const Doc& d, const Value& fields, const std::string& ptr, Component& c, const TypeInfo& t) {
        for (auto& [name, v] : fields.items()) {
            std::string fp = JsonDocument::child(ptr, name);
            const FieldInfo* f = t.field(name);
            if (!f) {
                issue(d, fp, "unknown field " + t.name + "." + name);
                continue;
            }
            // A field without a setter is registered for reading only; it must be caught here
            // because writeFields calls set unconditionally.
            if (!f->set) {
                issue(d, fp, "field " + t.name + "." + name + " is read-only");
                continue;
            }
            pending_.push_back({&c, f, t.name, &v, &d, fp});
        }
    }

    // Finds or loads the document of a template. key receives the normalised path, which instance
    // uses to recognise cycles, so "a/../b.json" and "b.json" count as one template.
    const Doc* templateDoc(const Doc& from, const std::string& relPath, const std::string& ptr, std::string& key) {
        fs::path rel(relPath);
        fs::path normal = rel.lexically_normal();
        // Tested on the normalised path: "a/../x.json" becomes "x.json" and is accepted,
        // "a/../../x.json" becomes "../x.json" and is refused.
        if (relPath.empty() || rel.is_absolute() || normal.empty() || *normal.begin() == "..") {
            issue(from, ptr, "a template path is relative to the content folder and stays inside it: " + relPath);
            return nullptr;
        }
        key = normal.generic_string();
        // Templates are kept for the whole build. Asking parseShared again would parse another
        // copy, because this build still holds the first.
        if (auto it = templates_.find(key); it != templates_.end()) return it->second.get();
        std::string file = (fs::path(loader_.contentRoot()) / normal).string();
        auto text = readFile(file);
        if (!text) {
            issue(from, ptr, "cannot read template " + file);
            return nullptr;
        }
        JsonDocument::Problem problem;
        auto parsed = parseShared(*text, problem);
        if (!parsed) {
            // There is no document to look a position up in, so the issue takes line and column
            // from the parser and names the template file itself.
            issues_.push_back({file, problem.line, problem.column, "", problem.message});
            return nullptr;
        }
        // Queued fields keep the address of this Doc, so it is allocated once and stays in
        // templates_ until the Builder is gone.
        auto doc = std::make_unique<Doc>(Doc{file, std::move(parsed)});
        const Doc* out = doc.get();
        templates_[key] = std::move(doc);
        return out;
    }

    // Builds the template's root under parent, then lays the instance's own name, properties,
    // components, children and overrides over it. Returns null, with an issue raised, if the
    // template could not be built.
    SceneObject* instance(const Doc& d, const Value& e, const std::string& ptr, SceneObject* parent) {
        for (auto& [k, v] : e.items())
            if (!kInstanceKeys.count(k)) issue(d, JsonDocument::child(ptr, k), "unknown template instance key \"" + k + "\"");
        std::string tptr = JsonDocument::child(ptr, "template");
        if (!e["template"].is_string()) {
            issue(d, tptr, "expected a template path");
            return nullptr;
        }
        std::string key;
        const Doc* t = templateDoc(d, e["template"].get<std::string>(), tptr, key);
        if (!t) return nullptr;
        // stack_ holds the templates being expanded, outermost first; meeting one of them again
        // would never end. With a.json and b.json open, a further a.json is reported as "a.json ->
        // b.json -> a.json".
        for (size_t i = 0; i < stack_.size(); ++i) {
            if (stack_[i] != key) continue;
            std::string cycle;
            for (size_t j = i; j < stack_.size(); ++j) cycle += stack_[j] + " -> ";
            issue(d, tptr, "template cycle: " + cycle + key);
            return nullptr;
        }
        // Also stops long chains that have no cycle. The number of open templates may reach
        // kMaxTemplateDepth, and the next one is refused.
        if (int(stack_.size()) >= SceneLoader::kMaxTemplateDepth) {
            issue(d, tptr, "templates nested deeper than " + std::to_string(SceneLoader::kMaxTemplateDepth) + " levels");
            return nullptr;
        }
        const Value& root = t->json->root();
        if (!root.is_object()) {
            issue(*t, "", "a template file is one object entry");
            return nullptr;
        }
        // The key stays on the stack only while the template's own content is built. The
        // instance's children are handled after the pop, so an instance of a.json may list another
        // a.json among its children without being taken for a cycle.
        stack_.push_back(key);
        if (root.contains("assets")) assets(*t, root["assets"], "/assets");
        SceneObject* o = nullptr;
        if (root.contains("template")) {
            if (root.contains("assets")) issue(*t, "/assets", "a template that is itself an instance declares no assets");
            // The template is itself an instance of another one, so the outer layers go on top of
            // the inner. The pointer starts again at "" because it now refers to the template's
            // document.
            o = instance(*t, root, "", parent);
        } else {
            o = object(*t, root, "", parent, true);
        }
        stack_.pop_back();
        if (!o) return nullptr;

        // The name is optional here: without it the object keeps the one from the template.
        if (e.contains("name")) {
            std::string name;
            if (checkName(d, e, ptr, name)) o->setName(name);
        }
        properties(d, e, ptr, *o);
        if (e.contains("components")) components(d, e["components"], JsonDocument::child(ptr, "components"), *o);
        if (e.contains("children")) children(d, e["children"], JsonDocument::child(ptr, "children"), *o);
        // Last, so that overrides can also reach components and children the instance has just
        // added, and so their fields are queued after the template's.
        if (e.contains("overrides")) overrides(d, e["overrides"], JsonDocument::child(ptr, "overrides"), *o);
        return o;
    }

    void overrides(const Doc& d, const Value& ov, const std::string& ptr, SceneObject& root) {
        if (!ov.is_object()) {
            issue(d, ptr, "expected an object of overrides by relative object path");
            return;
        }
        for (auto& [path, what] : ov.items()) {
            std::string pp = JsonDocument::child(ptr, path);
            // Walks the parts between slashes in search of "..": "a/../b" is refused, while "a..b"
            // is an ordinary name.
            bool up = false;
            for (size_t s = 0; s <= path.size();) {
                size_t e = path.find('/', s);
                if (path.substr(s, e == std::string::npos ? std::string::npos : e - s) == "..") up = true;
                if (e == std::string::npos) break;
                s = e + 1;
            }
            // A path with ".." or a leading slash gets no target at all, which keeps overrides
            // within this instance. It is reported like a path that matches nothing.
            SceneObject* target = (up || (!path.empty() && path[0] == '/')) ? nullptr : root.find(path);
            if (!target) {
                issue(d, pp, "no object \"" + path + "\" inside the template instance " + root.name());
                continue;
            }
            if (!what.is_object()) {
                issue(d, pp, "expected an object of properties and components to override");
                continue;
            }
            properties(d, what, pp, *target);
            for (auto& [k, v] : what.items()) {
                // These are the keys properties has just handled; everything else is taken for a
                // component selector. A property added there must be added here as well, or it
                // would be reported as an unknown component.
                if (k == "tag" || k == "active" || k == "position" || k == "rotation" || k == "scale") continue;
                overrideComponent(d, k, v, JsonDocument::child(pp, k), *target);
            }
        }
    }

    // "Type" is the first component of that type, "Type[2]" the third.
    void overrideComponent(const Doc& d, const std::string& selector, const Value& fields, const std::string& ptr,
                           SceneObject& target) {
        std::string type = selector;
        size_t index = 0;
        // For "Light[2]" the bracket is at 5 and the length is 8, so the type is "Light" and the
        // index text is one character, "2". Without brackets the whole selector is the type and
        // the index stays 0.
        if (size_t b = selector.find('['); b != std::string::npos && selector.back() == ']') {
            type = selector.substr(0, b);
            try {
                // stoul throws when there is no number to read, as in "Light[]", or when it is too
                // large; both end as an issue.
                index = std::stoul(selector.substr(b + 1, selector.size() - b - 2));
            } catch (const std::exception&) {
                issue(d, ptr, "bad component index in \"" + selector + "\"");
                return;
            }
        }
        const TypeInfo* t = Registry::find(type);
        if (!t) {
            issue(d, ptr, "unknown component \"" + type + "\"");
            return;
        }
        size_t seen = 0;
        Component* found = nullptr;
        // seen goes up only when the type matches, because the second test is skipped otherwise.
        // With components A, B, A the selector "A[1]" picks the third one.
        for (auto& c : target.components())
            if (c->typeName() == type && seen++ == index) {
                found = c.get();
                break;
            }
        if (!found) {
            issue(d, ptr, "object " + target.path() + " has no component " + selector);
            return;
        }
        if (!fields.is_object()) {
            issue(d, ptr, "expected the fields of " + type + " as an object");
            return;
        }
        // The values join the same queue as the template's, after them, and so replace them when
        // writeFields runs.
        writeLater(d, fields, ptr, *found, *t);
    }

    const SceneLoader& loader_;
    Scene& scene_;
    std::vector<SceneIssue>& issues_;
    SceneObject scratch_;  // codecs want an object to resolve against; assets have none
    // Used for the vectors read while objects are being built; writeFields makes its own for the
    // queued fields.
    SceneFieldContext ctx_;
    std::vector<Pending> pending_;
    std::map<std::string, std::unique_ptr<Doc>> templates_;
    std::vector<std::string> stack_;
};

}  // namespace

SceneLoader::SceneLoader(std::string contentRoot) : contentRoot_(std::move(contentRoot)) {}

// Scene "Level1" is read from scenes/Level1.json under the content root.
std::string SceneLoader::sceneFile(const std::string& name) const {
    return (fs::path(contentRoot_) / "scenes" / (name + ".json")).string();
}

std::unique_ptr<Scene> SceneLoader::load(const std::string& name, int buildIndex,
                                         std::vector<SceneIssue>& issues) const {
    // The name becomes part of a file path, so separators and the two dot names are refused, and a
    // scene is looked for directly in the scenes folder.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..") {
        issues.push_back({name, 0, 0, "", "not a scene name: \"" + name + "\""});
        return nullptr;
    }
    return loadFile(sceneFile(name), name, buildIndex, issues);
}

std::unique_ptr<Scene> SceneLoader::loadFile(const std::string& file, const std::string& sceneName, int buildIndex,
                                             std::vector<SceneIssue>& issues) const {
    auto text = readFile(file);
    if (!text) {
        issues.push_back({file, 0, 0, "", "cannot read the scene file"});
        return nullptr;
    }
    return loadText(*text, file, sceneName, buildIndex, issues);
}

// Takes text from any source; fileLabel is only used to name it in issues and as the scene's
// sourceFile, and is not opened.
std::unique_ptr<Scene> SceneLoader::loadText(const std::string& text, const std::string& fileLabel,
                                             const std::string& sceneName, int buildIndex,
                                             std::vector<SceneIssue>& issues) const {
    JsonDocument::Problem problem;
    auto parsed = parseShared(text, problem);
    if (!parsed) {
        issues.push_back({fileLabel, problem.line, problem.column, "", problem.message});
        return nullptr;
    }
    // Declared outside the block below so that it outlives the Builder, whose queue points to it.
    Doc doc{fileLabel, std::move(parsed)};
    auto scene = std::make_unique<Scene>(sceneName, buildIndex);
    scene->sourceFile = fileLabel;
    // The caller's list may already hold issues from earlier work. Only growth during this build
    // counts as failure, so the size is compared instead of testing for an empty list.
    size_t before = issues.size();
    {
        // The block ends the Builder, with the scratch object it made for this scene, before the
        // scene is returned or destroyed.
        Builder b(*this, *scene, issues);
        b.sceneFile(doc);
        b.writeFields();
    }
    if (issues.size() != before) return nullptr;
    return scene;
}

void SceneLoader::install(SceneManager& scenes, ProblemReport onProblems) const {
    // The lambda keeps its own copy, so this SceneLoader may be gone by the time a scene is
    // requested.
    SceneLoader copy = *this;
    scenes.setLoader([copy, onProblems](const std::string& name, int buildIndex) -> std::unique_ptr<Scene> {
        std::vector<SceneIssue> issues;
        auto s = copy.load(name, buildIndex, issues);
        // Logged for every load that raised issues, whether or not onProblems is set. The callback
        // gets the same list, and only when there is something in it.
        for (auto& i : issues) Log::write(i.text());
        if (!s) Log::write("scene " + name + " was not loaded; the current scene goes on");
        if (!issues.empty() && onProblems) onProblems(name, issues);
        return s;
    });
}

}  // namespace tc
