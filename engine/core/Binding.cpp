/*
 * Turns bindings into JSON and back, and runs them when an event fires. Reading resolves the
 * target and checks the component and method against the registry, so a bad name fails at load
 * with a FieldError. Running looks the component and method up again by name, because the target's
 * components may have changed since.
 */
#include "engine/core/Binding.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace tc {

json Codec<Binding>::get(const Binding& b) {
    json j = {{"target", refValue(b.target.get())}, {"call", b.component + "." + b.method}};
    if (b.arg) j["arg"] = *b.arg;
    return j;
}

void Codec<Binding>::set(Binding& b, const json& j, FieldContext& ctx, SceneObject& from) {
    if (!j.is_object()) throw FieldError("expected a binding {\"target\": ..., \"call\": ...}, got " + jsonTypeName(j));
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "call" && k != "arg") throw FieldError("unknown key in a binding: " + k);
    if (!j.contains("call") || !j["call"].is_string()) throw FieldError("a binding needs \"call\": \"Type.method\"");
    std::string call = j["call"].get<std::string>();
    // Splits at the first dot: "Door.open" gives component "Door" and method "open".
    auto dot = call.find('.');
    if (dot == std::string::npos) throw FieldError("a binding's call must be Type.method: " + call);
    b.component = call.substr(0, dot);
    b.method = call.substr(dot + 1);
    // SceneObject is handled apart from the registry lookup below, with setActive as its one
    // method and a boolean that must be present.
    if (b.component == "SceneObject") {
        if (b.method != "setActive") throw FieldError("a binding can call SceneObject.setActive only: " + call);
        if (!j.contains("arg") || !j["arg"].is_boolean())
            throw FieldError("SceneObject.setActive in a binding needs a boolean \"arg\"");
        SceneObject* target = j.contains("target") ? resolveRefValue(j["target"], ctx, from) : &from;
        if (!target) throw FieldError("a binding needs a target");
        b.target.reset(target);
        b.target.setName("binding target");
        b.arg = j["arg"];
        return;
    }
    const TypeInfo* t = Registry::find(b.component);
    if (!t) throw FieldError("unknown component in a binding: " + b.component);
    const MethodInfo* m = t->method(b.method);
    if (!m) throw FieldError("unknown method in a binding: " + call);
    // Without a "target" key the binding points at the object passed as from.
    SceneObject* target = j.contains("target") ? resolveRefValue(j["target"], ctx, from) : &from;
    if (!target) throw FieldError("a binding needs a target");
    if (!target->getComponentByType(b.component))
        throw FieldError("binding target " + target->path() + " has no " + b.component);
    b.target.reset(target);
    b.target.setName("binding target");
    // The argument is optional here, so one left from an earlier read must be dropped first.
    b.arg.reset();
    if (j.contains("arg")) b.arg = j["arg"];
}

void invokeBindings(const std::vector<Binding>& bindings, const Component* source, const char* event,
                    const json* dynamicArg) {
    for (const Binding& b : bindings) {
        Scene::guarded(source, event, [&] {
            SceneObject& target = b.target.require();
            if (b.component == "SceneObject") {
                target.setActive(b.arg && b.arg->is_boolean() && b.arg->get<bool>());
                // Leaves just the lambda; the loop goes on to the next binding.
                return;
            }
            Component* c = target.getComponentByType(b.component);
            if (!c) throw MissingReference(target.path() + " " + b.component);
            const TypeInfo* t = Registry::findByInstance(*c);
            const MethodInfo* m = t ? t->method(b.method) : nullptr;
            if (!m) throw FieldError("unknown method " + b.component + "." + b.method);
            // A constant argument wins over the dynamic one. With "arg": 2 and a slider value of
            // 0.7 the method gets 2; without "arg" it gets 0.7, or null if it takes no argument.
            const json* arg = b.arg ? &*b.arg : (m->arg != ArgType::None ? dynamicArg : nullptr);
            m->invoke(*c, arg);
        });
    }
}

}  // namespace tc
