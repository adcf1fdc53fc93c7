#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Registry.h"

namespace tc {

// A control binding: on an event, call a registered method of a component on a
// target object, with an optional constant argument. In scene files:
//   {"target": "/GamePlay", "call": "Gameplay_Script_Handler.pause_game_play", "arg": 2}
// "SceneObject.setActive" with a boolean argument shows or hides the target itself.
struct Binding {
    Ref<SceneObject> target;
    std::string component;
    std::string method;
    std::optional<json> arg;
};

// Runs every binding in order. A dynamic value (a slider's new value) is passed to
// bindings without a constant argument whose method takes one. Each call is guarded.
void invokeBindings(const std::vector<Binding>& bindings, const Component* source, const char* event,
                    const json* dynamicArg = nullptr);

template <>
struct Codec<Binding> {
    static constexpr FieldType kind = FieldType::Other;
    static json get(const Binding& b);
    static void set(Binding& b, const json& j, FieldContext& ctx, SceneObject& from);
};

}  // namespace tc
