// Cones keep the sight rays to the targets inside them for later (FieldOfView::
// FindVisibleTargets) and cast them when the list is read or just before the obstacles
// change. Over scripted stations with walls sliding, a door switched off, on and moved,
// crates falling, props destroyed and made, and comrades killed and alerted at varied
// moments (between frames, and inside the physics step before and after the watchers
// look), every watcher must react at the same step, to the same cause, as when every ray
// is cast at once.

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_manager_settings.h"
#include "game/flow/level_preset.h"

#include "tests/game/enemies/sight_scene.h"
#include "tests/game/flow/level_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fletch {
namespace {

using engine::Physics;
using testing::SimpleEnemyAt;

// Two rows of three guards 8 m apart, facing each other; each sees the near guards of the
// other row. The obstacles stand between the rows.
LevelData RowsLevel() {
    LevelData level;
    level.name = "rows";
    level.guid = "g-rows";
    // Has to come before the stations are stored, since the last lines write through
    // `level.escape`.
    level.escape.emplace();
    StationData first;
    first.name = "Station_0";
    first.path = {{0, 0, -5}, {0, 0, -3}};
    first.alarmButton = AlarmButtonData{{{-30, 0, 0}, 90}, {-29, 0, 0}};
    // The scripts pick guards by index in push order: 0, 1 and 2 stand at z = 0 with x = -3, 0 and
    // 3, then 3, 4 and 5 stand at z = 8 with the same x. Adding a guard earlier in the list would
    // shift every index used in Scenarios().
    for (float x : {-3.0f, 0.0f, 3.0f}) first.enemies.push_back(SimpleEnemyAt({x, 0, 0}, 0));
    for (float x : {-3.0f, 0.0f, 3.0f}) first.enemies.push_back(SimpleEnemyAt({x, 0, 8}, 180));
    StationData last;
    last.name = "Station_1";
    last.pose.position = {0, 0, 40};
    last.path = {{0, 0, 35}, {0, 0, 40}};
    level.escape->stations = {first, last};
    return level;
}

// When an event runs within its frame. Play() runs BetweenFrames itself just before stepping the
// engine; the other two are run by the two Script objects from their FixedUpdate.
enum class Phase { BetweenFrames, BeforeWatchers, AfterWatchers };

// Kill and Alert use Event::guard; MoveWall, MoveDoor, DropCrate and MakeProp use Event::x; the
// rest ignore both.
enum class Act {
    Kill,      // guard `guard`
    Alert,     // guard `guard`
    MoveWall,  // to x = `x`
    DoorOff,
    DoorOn,
    MoveDoor,   // to x = `x`
    DropCrate,  // a dynamic crate of 1.2 m falling from 4 m at (x, 4)
    RemoveCrate,
    DestroyProp,
    MakeProp,  // a static post at (x, 4)
};

// An aggregate filled in positional order, so an act that needs `x` must also give a guard: {10,
// P::BetweenFrames, A::MoveWall, 0, -1.5f} moves the wall, and its 0 is ignored. Events with the
// same frame and phase run in list order.
struct Event {
    // Counted from 0 at the start of Play(), not from the start of the level; an event at or past
    // the number of frames played does not run.
    int frame;
    Phase phase;
    Act act;
    int guard = 0;
    float x = 0.0f;
};

// Runs its phase's events of the current frame inside the physics step.
class Script : public engine::Behaviour {
public:
    // Empty until Play() sets it. The frames stepped while the level is built come earlier, so
    // FixedUpdate has to test it: calling an empty std::function throws.
    std::function<void(Phase)> run;
    Phase phase = Phase::BeforeWatchers;

protected:
    void FixedUpdate() override {
        if (run) run(phase);
    }
};

// Per frame: every guard's alert state, the game state, and (when read) every cone's list.
struct Record {
    // One line per frame, compared as text between the two runs.
    std::vector<std::string> frames;
    // Indexed by guard, then by call in the order AlertCalls() gives them.
    std::vector<std::vector<Enemy::AlertCall>> calls;
};

// One complete game with its obstacles, built afresh for each run. The engine owns the scene
// objects; the pointers here are borrowed from it.
struct Station {
    engine::Engine e;
    GameManager* gm = nullptr;
    Level* level = nullptr;
    std::vector<Enemy*> guards;
    engine::SceneObject* wall = nullptr;
    engine::SceneObject* door = nullptr;
    engine::SceneObject* prop = nullptr;
    engine::SceneObject* crate = nullptr;
    Script* early = nullptr;
    Script* late = nullptr;
    // The loop counter of Play(), kept as a member so that the scripts running inside Step()
    // compare their events with the current frame.
    int frame = 0;

    // Without a rigidbody the box is a static obstacle; the door and the crate get one added by
    // the caller.
    engine::SceneObject* Box(const char* name, glm::vec3 at, glm::vec3 size) {
        engine::SceneObject* o = e.CreateObject(name);
        o->GetTransform().SetPosition(at);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        return o;
    }

    void Build() {
        // Made before the level, while `late` is made after it, so that the two scripts stand on
        // either side of the guards in creation order. The BeforeWatchers and AfterWatchers phases
        // rest on this order.
        early = e.CreateObject("EarlyScript")->AddComponent<Script>();
        gm = testing::StartSightLevel(e, RowsLevel(), kDt);
        ASSERT_EQ(gm->GetGameState(), GameState::TapToPlay);
        level = gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
        ASSERT_NE(level, nullptr);
        guards = level->LevelPresets()[0]->Enemies();
        ASSERT_EQ(guards.size(), 6u);
        late = e.CreateObject("LateScript")->AddComponent<Script>();
        late->phase = Phase::AfterWatchers;

        e.CreateObject("Floor")->AddComponent<engine::BoxCollider>()->SetSize({60, 0.2f, 60});
        // Starts clear of the rows, covering x from -7 to -5. Moved to x = -1.5 it covers -2.5 to
        // -0.5, which cuts the line from guard 0 at (-3, 0) to guard 4 at (0, 8), since that line
        // passes z = 4 at x = -1.5.
        wall = Box("Wall", {-6, 1, 4}, {2, 2, 0.2f});
        // Covers x from 2.4 to 3.6, between guards 2 and 5, who face each other at x = 3.
        door = Box("Door", {3, 1, 4}, {1.2f, 2, 0.2f});
        // Kinematic, so the door stays where the script puts it instead of falling.
        door->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        prop = Box("Prop", {1.5f, 1, 4}, {0.4f, 2, 0.4f});
        gm->SetGameState(GameState::Gameplay);
    }

    void Do(const Event& ev) {
        switch (ev.act) {
            case Act::Kill:
                guards[ev.guard]->Kill(true);
                break;
            case Act::Alert:
                guards[ev.guard]->StartAlert({0, 0, 30}, true);
                break;
            case Act::MoveWall:
                wall->GetTransform().SetPosition({ev.x, 1, 4});
                break;
            case Act::DoorOff:
                door->SetActive(false);
                break;
            case Act::DoorOn:
                door->SetActive(true);
                break;
            case Act::MoveDoor:
                door->GetTransform().SetPosition({ev.x, 1, 4});
                break;
            case Act::DropCrate:
                // `crate` remembers the latest one, so a script should remove a crate before
                // dropping another it also wants to remove.
                crate = Box("Crate", {ev.x, 4, 4}, {1.2f, 1.2f, 1.2f});
                crate->AddComponent<engine::Rigidbody>();
                break;
            case Act::RemoveCrate:
                if (crate) e.Destroy(crate);
                crate = nullptr;
                break;
            case Act::DestroyProp:
                if (prop) e.Destroy(prop);
                // Cleared so that a repeated DestroyProp does nothing rather than use a destroyed
                // object.
                prop = nullptr;
                break;
            case Act::MakeProp:
                Box("Post", {ev.x, 1, 4}, {0.3f, 2, 0.3f});
                break;
        }
    }

    // Plays the script and records what the guards do. Reading the lists makes the cones cast
    // their kept rays, so with `readLists` off the rays can stay pending across frames, and both
    // ways need testing.
    Record Play(const std::vector<Event>& script, int frames, bool readLists) {
        Record r;
        // Captures by reference, and the copies in `early` and `late` outlive this call, so
        // `script` must still exist if the engine is stepped afterwards.
        auto run = [&](Phase phase) {
            for (const Event& ev : script)
                if (ev.frame == frame && ev.phase == phase) Do(ev);
        };
        early->run = run;
        late->run = run;
        for (frame = 0; frame < frames; ++frame) {
            run(Phase::BetweenFrames);
            e.Step(kDt);
            // A guard alerted by one call whose cone holds guards 1 and 4 adds " A1[14]"; a calm
            // one with an empty list adds " -0[]". The order within a list counts too.
            std::string line = std::string(GameStateName(gm->GetGameState())) + ":";
            for (Enemy* g : guards) {
                line += g->IsAlert() ? " A" : " -";
                line += std::to_string(g->AlertCalls().size());
                if (!readLists || !g->GetFieldOfView()) continue;
                line += "[";
                // A target is a guard's body, a child of the guard's object, so the guard is found
                // through the target's parent.
                for (const engine::Transform* t : g->GetFieldOfView()->VisibleTargets())
                    for (size_t k = 0; k < guards.size(); ++k)
                        if (t->Parent() == &guards[k]->GetTransform()) line += std::to_string(k);
                line += "]";
            }
            r.frames.push_back(line);
        }
        // Copied, because the Station and its guards are gone by the time the records are
        // compared.
        for (Enemy* g : guards) r.calls.push_back(g->AlertCalls());
        return r;
    }

    // The preference store and settings are reached through static calls, so they are cleared
    // before the next Station is built. This body runs before the engine member is destroyed.
    ~Station() {
        engine::Prefs::Close();
        Settings::Reset();
    }

    static constexpr float kDt = 1.0f / 60;
};

struct Scenario {
    const char* name;
    std::vector<Event> events;
};

using P = Phase;
using A = Act;

// The obstacles act at z = 4, halfway between the rows, where x = -1.5 lies on the diagonals
// between guards 0 and 4 and between 1 and 3. The numbered crate cases drop it at frame 2 and kill
// guard 4 at frames 36 to 52, about 0.57 to 0.83 s later, in both phases. A new entry becomes a
// test by itself, as the suite takes its range from the size of this list.
std::vector<Scenario> Scenarios() {
    return {
        {"wall slides in as a seen comrade dies",
         {{10, P::BetweenFrames, A::MoveWall, 0, -1.5f}, {10, P::BetweenFrames, A::Kill, 4}}},
        {"wall slides in inside the step, comrade killed after the watchers look",
         {{6, P::BeforeWatchers, A::MoveWall, 0, -1.5f}, {6, P::AfterWatchers, A::Kill, 3}}},
        {"wall slides away as a hidden comrade is alerted",
         {{0, P::BetweenFrames, A::MoveWall, 0, -1.5f},
          {12, P::AfterWatchers, A::MoveWall, 0, -8.0f},
          {12, P::AfterWatchers, A::Alert, 3}}},
        {"door switched off and on around a kill",
         {{4, P::BetweenFrames, A::DoorOff},
          {9, P::AfterWatchers, A::DoorOn},
          {9, P::AfterWatchers, A::Kill, 5},
          {20, P::BeforeWatchers, A::Kill, 1}}},
        {"door slides across while guards are alerted one by one",
         {{3, P::BetweenFrames, A::MoveDoor, 0, 0.0f},
          {8, P::AfterWatchers, A::Alert, 4},
          {8, P::AfterWatchers, A::MoveDoor, 0, 3.0f},
          {15, P::BeforeWatchers, A::MoveDoor, 0, -3.0f},
          {15, P::BeforeWatchers, A::Alert, 1}}},
        {"a crate falls through the view while comrades die",
         {{2, P::BetweenFrames, A::DropCrate, 0, 0.0f},
          {7, P::AfterWatchers, A::Kill, 4},
          {30, P::BeforeWatchers, A::RemoveCrate},
          {30, P::BeforeWatchers, A::Kill, 2}}},
        {"a prop destroyed and a post made as guards are killed",
         {{5, P::AfterWatchers, A::DestroyProp},
          {5, P::AfterWatchers, A::Kill, 4},
          {11, P::BetweenFrames, A::MakeProp, 0, -1.5f},
          {11, P::BetweenFrames, A::Alert, 2}}},
        {"everything at once, late in the step",
         {{3, P::AfterWatchers, A::MoveWall, 0, 0.0f},
          {3, P::AfterWatchers, A::DoorOff},
          {3, P::AfterWatchers, A::Kill, 3},
          {4, P::AfterWatchers, A::DoorOn},
          {4, P::AfterWatchers, A::MoveWall, 0, -3.0f},
          {4, P::AfterWatchers, A::Alert, 0}}},
        {"a crate drops into the view as the comrade dies at frame 36, BetweenFrames",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {36, P::BetweenFrames, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 36, AfterWatchers",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {36, P::AfterWatchers, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 40, BetweenFrames",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {40, P::BetweenFrames, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 40, AfterWatchers",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {40, P::AfterWatchers, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 44, BetweenFrames",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {44, P::BetweenFrames, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 44, AfterWatchers",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {44, P::AfterWatchers, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 48, BetweenFrames",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {48, P::BetweenFrames, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 48, AfterWatchers",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {48, P::AfterWatchers, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 52, BetweenFrames",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {52, P::BetweenFrames, A::Kill, 4}}},
        {"a crate drops into the view as the comrade dies at frame 52, AfterWatchers",
         {{2, P::BetweenFrames, A::DropCrate, 0, -1.5f}, {52, P::AfterWatchers, A::Kill, 4}}},
        {"a comrade alerted while nothing moves", {{8, P::AfterWatchers, A::Alert, 4}}},
    };
}

class SightRaysKeptTest : public ::testing::TestWithParam<std::tuple<size_t, bool>> {
protected:
    // The switch is static and outlasts the test, so it is put back on for whatever runs next.
    void TearDown() override { FieldOfView::SetRaysKeptForLater(true); }
};

TEST_P(SightRaysKeptTest, EveryWatcherReactsAtTheSameStepToTheSameCause) {
    const auto [index, readLists] = GetParam();
    const Scenario scenario = Scenarios()[index];
    // The latest scripted event is at frame 52, which leaves 37 more frames for reactions to show.
    constexpr int kFrames = 90;
    Record kept, atOnce;
    {
        // Set before Build(), which already steps the level with its cones. The block destroys
        // this Station before the second run opens its own preference store.
        FieldOfView::SetRaysKeptForLater(false);
        Station s;
        s.Build();
        atOnce = s.Play(scenario.events, kFrames, readLists);
    }
    {
        FieldOfView::SetRaysKeptForLater(true);
        Station s;
        s.Build();
        kept = s.Play(scenario.events, kFrames, readLists);
    }
    ASSERT_EQ(kept.frames.size(), atOnce.frames.size());
    // Stops at the first frame that differs, since later ones would mostly repeat the same
    // divergence.
    for (size_t f = 0; f < kept.frames.size(); ++f)
        ASSERT_EQ(kept.frames[f], atOnce.frames[f]) << "frame " << f;
    ASSERT_EQ(kept.calls.size(), atOnce.calls.size());
    for (size_t g = 0; g < kept.calls.size(); ++g) {
        ASSERT_EQ(kept.calls[g].size(), atOnce.calls[g].size()) << "guard " << g;
        for (size_t c = 0; c < kept.calls[g].size(); ++c) {
            // Compared exactly, without a tolerance: both runs take the same steps, so a delayed
            // ray must not change even the last bit.
            EXPECT_EQ(kept.calls[g][c].alertObjectPosition, atOnce.calls[g][c].alertObjectPosition);
            EXPECT_EQ(kept.calls[g][c].isSeeBody, atOnce.calls[g][c].isSeeBody);
            EXPECT_EQ(kept.calls[g][c].isInst, atOnce.calls[g][c].isInst);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SightRaysKeptTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Scenarios().size()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = Scenarios()[std::get<0>(info.param)].name;
                             // GoogleTest accepts letters, digits and underscores in a parameter
                             // name, so spaces and commas are replaced. Scenario names must still
                             // differ after that, because duplicate test names are rejected.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + (std::get<1>(info.param) ? "_ListsRead" : "");
                         });

}  // namespace
}  // namespace fletch
