/*
 * Gives the animation tests a running engine, an animator with known parameters and a switch for
 * the debug log. The names listed for the enumeration values match the parameter names built in
 * Controller(), which is how a typed value finds its parameter. SetUp writes the settings with the
 * log off and TearDown resets them, so one test's settings do not reach the next. GoogleTest makes
 * a new fixture object for each test, so engine and animator are never shared.
 */
#pragma once
// An engine with an animator whose controller has the parameters of the test enumerations,
// and the debug-log switch in a scratch settings folder.

#include "core/helpers/enum_extensions.h"
#include "core/settings/settings.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller_asset.h"
#include "engine/core/engine.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fletch {

// The enemies' trigger and int enumerations, as their animator names them.
enum class EnemyAnimationType : int32_t { Idle = 0, Walk = 1, Run = 2, AlertSeesBody = 3 };
// TypeName is the part of the controller's log lines that follows "Core.". A new value needs an
// entry here, a larger array size and a parameter in Controller().
template <>
struct EnumNames<EnemyAnimationType> {
    static constexpr std::string_view TypeName = "EnemyAnimationType";
    static constexpr std::array<EnumEntry<EnemyAnimationType>, 4> Values{{
        {EnemyAnimationType::Idle, "Idle"},
        {EnemyAnimationType::Walk, "Walk"},
        {EnemyAnimationType::Run, "Run"},
        {EnemyAnimationType::AlertSeesBody, "AlertSeesBody"},
    }};
};
enum class EnemyIntAnimation : int32_t { IndexLoveDance = 0 };
template <>
struct EnumNames<EnemyIntAnimation> {
    static constexpr std::string_view TypeName = "EnemyIntAnimation";
    static constexpr std::array<EnumEntry<EnemyIntAnimation>, 1> Values{{
        {EnemyIntAnimation::IndexLoveDance, "IndexLoveDance"},
    }};
};
enum class BlendParam : int32_t { Blend = 0, Open = 1 };
template <>
struct EnumNames<BlendParam> {
    static constexpr std::string_view TypeName = "BlendParam";
    static constexpr std::array<EnumEntry<BlendParam>, 2> Values{{
        {BlendParam::Blend, "Blend"},
        {BlendParam::Open, "Open"},
    }};
};

class AnimationFixture : public ::testing::Test {
protected:
    // Off by default, so tests that count log lines see the errors alone.
    void SetUp() override { SetDebugLog(false); }
    void TearDown() override { Settings::Reset(); }

    // SetUp has already written the switch as off; a test that wants debug lines calls this again
    // with true, which writes the file anew.
    void SetDebugLog(bool on) {
        Settings::SetDataDir(_dir.Path());
        _dir.Write("Core/OtherSettings.json",
                   std::string(R"({"class": "OtherSettings", "IsCoreDebugLog": )") +
                       (on ? "true" : "false") + "}");
        Settings::SetDataDir(_dir.Path());  // empties the cache
    }

    // Static, because the initialiser of the animator member calls it while the fixture is still
    // being built. X and Y have no enumeration value here; the two-dimensional blend entries name
    // them directly.
    static std::shared_ptr<engine::AnimatorControllerAsset> Controller() {
        using PT = engine::AnimatorParameterType;
        auto c = std::make_shared<engine::AnimatorControllerAsset>();
        for (const char* t : {"Idle", "Walk", "Run", "AlertSeesBody"})
            c->parameters.push_back({t, PT::Trigger});
        c->parameters.push_back({"IndexLoveDance", PT::Int});
        c->parameters.push_back({"Blend", PT::Float});
        c->parameters.push_back({"Open", PT::Bool});
        c->parameters.push_back({"X", PT::Float});
        c->parameters.push_back({"Y", PT::Float});
        engine::AnimatorLayer layer;
        engine::AnimatorState idle;
        idle.name = "Idle";
        layer.states.push_back(idle);
        c->layers.push_back(layer);
        return c;
    }

    engine::testing::TempDir _dir;
    // Must stay above the animator: members are initialised in the order they are declared, and
    // the animator is created through this engine.
    engine::Engine engine;
    // A plain pointer to a component that lives with its scene object, so it dangles once a test
    // destroys that object.
    engine::Animator* animator =
        engine.CreateObject("Body")->AddComponent<engine::Animator>(Controller());
};

}  // namespace fletch
