/*
 * Picks one preset at random when the scene starts and copies it into the current render settings.
 * The rest of the code moves presets between the scene's data and the weathers list: weatherJson
 * writes one out, weatherFrom reads and checks one, and the property at the end applies them to
 * the whole array. Errors are rethrown on their way out, each level adding where it happened.
 */
#include "game/world/WeatherSystem.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSettings.h"
#include "engine/core/Registry.h"

namespace game {

void WeatherSystem::onStart() {
    if (weathers.empty()) {
        tc::Log::write(describe() + ": no weather presets; the scene keeps its sky");
        return;
    }
    // The upper bound has to be exclusive, as the result is used directly as an index.
    const Weather& w = weathers[size_t(tc::Random::range(0, int(weathers.size())))];
    auto& rs = tc::RenderSettings::current();
    rs.skybox = w.skybox;
    rs.ambientMode = tc::RenderSettings::AmbientMode::Gradient;
    rs.ambientSky = w.skyGradient;
    rs.ambientEquator = w.equatorGradient;
    rs.ambientGround = w.groundGradient;
    // A fogEnd of 0 means the preset brings no fog, and the scene's own fog settings are left as
    // they are.
    if (w.fogEnd > 0) {
        rs.fog = true;
        rs.fogStart = w.fogStart;
        rs.fogEnd = w.fogEnd;
    }
    if (w.weatherType == Rainy) Rain->setActive(true);
}

namespace {

// The numbers are cast straight to WeatherType, so they must agree with that enum. Note that Rainy
// is 3 and Night 2, out of step with the order of this list.
const std::vector<std::pair<std::string, int>> kTypeNames{
    {"Sunny", 0}, {"Cloudy", 1}, {"Rainy", 3}, {"Night", 2}, {"ThickClouds", 4}};

tc::json colourJson(const tc::Color& c) { return tc::Codec<tc::Color>::get(c); }

tc::json weatherJson(const WeatherSystem::Weather& w) {
    // The type is written as its number, which weatherFrom accepts as well as the name.
    return {{"weatherType", int(w.weatherType)},
            {"skybox", w.skybox ? tc::json(w.skybox->name) : tc::json(nullptr)},
            {"skyGradient", colourJson(w.skyGradient)},
            {"equatorGradient", colourJson(w.equatorGradient)},
            {"groundGradient", colourJson(w.groundGradient)},
            {"fogStart", w.fogStart},
            {"fogEnd", w.fogEnd}};
}

WeatherSystem::Weather weatherFrom(const tc::json& j, tc::FieldContext& ctx, tc::SceneObject& from) {
    if (!j.is_object()) throw tc::FieldError("expected a weather preset object, got " + tc::jsonTypeName(j));
    // Keys absent from the object keep the defaults of a fresh Weather.
    WeatherSystem::Weather w;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        try {
            if (key == "weatherType") {
                const tc::json& v = it.value();
                bool known = false;
                // "Rainy" and 3 both match the same entry; a number with a fraction matches none.
                for (auto& [name, value] : kTypeNames)
                    if ((v.is_string() && v.get<std::string>() == name) || (v.is_number_integer() && v.get<int>() == value)) {
                        w.weatherType = WeatherSystem::WeatherType(value);
                        known = true;
                    }
                if (!known) throw tc::FieldError("unknown weather type " + v.dump());
            } else if (key == "skybox") {
                tc::Codec<std::shared_ptr<tc::Material>>::set(w.skybox, it.value(), ctx, from);
            } else if (key == "skyGradient") {
                tc::Codec<tc::Color>::set(w.skyGradient, it.value(), ctx, from);
            } else if (key == "equatorGradient") {
                tc::Codec<tc::Color>::set(w.equatorGradient, it.value(), ctx, from);
            } else if (key == "groundGradient") {
                tc::Codec<tc::Color>::set(w.groundGradient, it.value(), ctx, from);
            } else if (key == "fogStart" || key == "fogEnd") {
                float& f = key == "fogStart" ? w.fogStart : w.fogEnd;
                tc::Codec<float>::set(f, it.value(), ctx, from);
                // Written as a negated range so that a NaN, for which every comparison is false,
                // is rejected too.
                if (!(f >= 0 && f < 1e6f)) throw tc::FieldError("expected metres from 0 up, got " + it.value().dump());
            } else {
                // Unknown keys are errors, so a misspelt field name is reported and not silently
                // dropped.
                throw tc::FieldError("unknown field of a weather preset");
            }
        } catch (const tc::FieldError& e) {
            // Puts the field's name in front, and the array setter adds the index, giving for
            // example "[2]: fogStart: expected metres from 0 up".
            throw tc::FieldError(key + ": " + e.what());
        }
    }
    // Has to wait until all keys are read, as it compares two of them. A start of 300 with an end
    // of 100 is refused, while any start passes when fogEnd is 0, because that preset has no fog.
    if (w.fogEnd > 0 && w.fogEnd <= w.fogStart)
        throw tc::FieldError("fogEnd (" + std::to_string(w.fogEnd) + ") must lie beyond fogStart (" +
                             std::to_string(w.fogStart) + ")");
    return w;
}

}  // namespace

TC_COMPONENT(WeatherSystem, {
    t.field("Rain", &WeatherSystem::Rain);
    t.property(
        "weathers", tc::FieldType::Array,
        [](const WeatherSystem& s) {
            tc::json a = tc::json::array();
            for (auto& w : s.weathers) a.push_back(weatherJson(w));
            return a;
        },
        [](WeatherSystem& s, const tc::json& j) {
            if (!j.is_array()) throw tc::FieldError("expected an array of weather presets, got " + tc::jsonTypeName(j));
            tc::SceneFieldContext ctx;
            // Presets are gathered in a separate list and moved into place only when all have been
            // read, so one bad entry leaves the component's present list untouched.
            std::vector<WeatherSystem::Weather> out;
            for (size_t i = 0; i < j.size(); ++i) {
                try {
                    // The component's object goes along as the starting point for the codecs that
                    // read the fields.
                    out.push_back(weatherFrom(j[i], ctx, s.object()));
                } catch (const tc::FieldError& e) {
                    throw tc::FieldError("[" + std::to_string(i) + "]: " + e.what());
                }
            }
            s.weathers = std::move(out);
        });
})

}  // namespace game
