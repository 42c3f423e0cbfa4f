// The level format's fields for the kinds of the cast and the cameras: read into the level,
// built into the right classes, and refused with FILE: PATH: what is wrong when out of range.

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/core/engine.h"
#include "game/enemies/armored_enemy.h"
#include "game/enemies/enemy_with_button.h"
#include "game/enemies/enemy_with_radio.h"
#include "game/enemies/simple_enemy.h"
#include "game/enemies/surveillance_camera.h"
#include "game/flow/level.h"
#include "game/flow/level_builder.h"
#include "game/flow/level_data.h"
#include "game/flow/level_preset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace fletch {
namespace {

// A two-station level; `enemy` and `camera` are the first station's guard and camera.
std::string Level(const std::string& enemy, const std::string& camera = "") {
    // Both arguments are spliced in as raw JSON between the array brackets, so a comma-separated
    // run of objects gives several guards, and the default empty `camera` leaves an empty array.
    // The second station holds neither, which keeps every tested path under `stations[0]`.
    return R"({"format": 1, "guid": "kinds", "kind": "Escape", "theme": "Day",
  "start": {"position": [0, 0, 0]},
  "escape": {"stations": [
    {"lookPoint": [0, 1, 8], "alarmButton": {"position": [2, 0, 8]},
     "enemies": [)" +
           enemy + R"(],
     "cameras": [)" +
           camera + R"(]},
    {"path": [[0, 0, 4]], "lookPoint": [0, 1, 12]}]}})";
}

// "kinds.json" is only a label for the text in memory; it is the FILE part that the expected error
// messages start with.
LevelData Parse(const std::string& text) {
    return ParseLevel(engine::JsonFile::Parse(text, "kinds.json"), "kinds");
}

// Checks the fields in two stages: first in the parsed LevelData, then in the objects BuildLevel
// makes from it, so a failure shows whether reading or building lost the number.
TEST(LevelKindsFormat, EachKindIsBuiltAsItsClassWithItsNumbers) {
    // The order matters: the built guards are looked up by index below, so guards[1] must be the
    // radio guard and guards[2] the one with the button.
    const std::string enemies =
        R"({"kind": "Armored", "position": [0, 0, 8]},
           {"kind": "WithRadio", "position": [1, 0, 8], "radiofrequency": 7},
           {"kind": "WithButton", "position": [2, 0, 8], "buttonSeconds": 4},
           {"kind": "NightVision", "position": [3, 0, 8]})";
    // Each field has a different number, so two fields swapped on the way to the camera would show
    // up.
    const std::string camera =
        R"({"position": [0, 3, 12], "yaw": 180, "sweepAngle": 60, "sweepTime": 2,
            "sweepPause": 0.5, "viewRadius": 12, "viewAngle": 40, "repairSeconds": 7})";
    const LevelData data = Parse(Level(enemies, camera));
    const StationData& s = data.escape->stations[0];
    ASSERT_EQ(s.cameras.size(), 1u);
    EXPECT_FLOAT_EQ(s.cameras[0].sweepAngle, 60.0f);
    EXPECT_FLOAT_EQ(s.cameras[0].repairSeconds, 7.0f);

    engine::Engine e;
    // The class needs its `fletch::` here because the helper function `Level` above hides the
    // plain name.
    auto* level = dynamic_cast<fletch::Level*>(BuildLevel(*e.CreateObject("kinds"), data));
    ASSERT_NE(level, nullptr);
    const auto& guards = level->LevelPresets()[0]->Enemies();
    ASSERT_EQ(guards.size(), 4u);
    EXPECT_NE(dynamic_cast<ArmoredEnemy*>(guards[0]), nullptr);
    auto* radio = dynamic_cast<EnemyWithRadio*>(guards[1]);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->Radiofrequency(), 7);
    auto* button = dynamic_cast<EnemyWithButton*>(guards[2]);
    ASSERT_NE(button, nullptr);
    EXPECT_FLOAT_EQ(button->TimeWaitForPressButton(), 4.0f);
    // A NightVision guard is expected as a SimpleEnemy, so the cast alone can't tell it from a
    // plain one; the enemy type on the next line does.
    EXPECT_NE(dynamic_cast<SimpleEnemy*>(guards[3]), nullptr);
    EXPECT_EQ(guards[3]->GetEnemyType(), EnemyType::NightVision);

    const auto& cameras = level->LevelPresets()[0]->SurveillanceCameras();
    ASSERT_EQ(cameras.size(), 1u);
    auto* built = dynamic_cast<SurveillanceCamera*>(cameras[0]);
    ASSERT_NE(built, nullptr);
    // The format and the class use different names: sweepAngle ends up in _rotationAngle,
    // sweepTime in _rotationTime, sweepPause in _delayBeforeNextRotation and repairSeconds in
    // _delayForRepair.
    EXPECT_FLOAT_EQ(built->_rotationAngle, 60.0f);
    EXPECT_FLOAT_EQ(built->_rotationTime, 2.0f);
    EXPECT_FLOAT_EQ(built->_delayBeforeNextRotation, 0.5f);
    EXPECT_FLOAT_EQ(built->_delayForRepair, 7.0f);
    // Shots find the camera through its head.
    EXPECT_EQ(level->RigidbodyToSurveillanceCamera(built->RotatorVisual()), built);
}

// Each case spoils one field of an otherwise good level, so the error that comes out must be about
// that field.
TEST(LevelKindsFormat, BadNumbersNameTheFileAndTheField) {
    struct Case {
        std::string enemy, camera, message;
    };
    const std::string simple = R"({"kind": "Simple", "position": [0, 0, 8]})";
    // Left without braces so that a case can add one more field before closing the object.
    const std::string cam = R"("position": [0, 3, 12])";
    // Most cases break a fixed range or give a field to the wrong kind. The floor case depends on
    // another field: the camera hangs at height 3, so a floor at 2.8 is only 0.2 m below it, less
    // than the required 0.5. The last case misspells a key and expects its path in the error, so
    // unknown keys are not silently ignored.
    const Case cases[] = {
        {R"({"kind": "Simple", "position": [0, 0, 8], "radiofrequency": 1})", "",
         "kinds.json: escape.stations[0].enemies[0].radiofrequency: only an enemy of kind "
         "WithRadio has a radio"},
        {R"({"kind": "WithRadio", "position": [0, 0, 8], "radiofrequency": 100})", "",
         "kinds.json: escape.stations[0].enemies[0].radiofrequency: must be from 0 to 99"},
        {R"({"kind": "Armored", "position": [0, 0, 8], "buttonSeconds": 2})", "",
         "kinds.json: escape.stations[0].enemies[0].buttonSeconds: only an enemy of kind "
         "WithButton has a belly button"},
        {R"({"kind": "WithButton", "position": [0, 0, 8], "buttonSeconds": 0.1})", "",
         "kinds.json: escape.stations[0].enemies[0].buttonSeconds: must be from 0.5 to 30"},
        {simple, "{" + cam + R"(, "sweepAngle": 200})",
         "kinds.json: escape.stations[0].cameras[0].sweepAngle: must be from 0 to 180"},
        {simple, "{" + cam + R"(, "viewRadius": 0})",
         "kinds.json: escape.stations[0].cameras[0].viewRadius: must be from 1 to 40"},
        {simple, "{" + cam + R"(, "repairSeconds": -1})",
         "kinds.json: escape.stations[0].cameras[0].repairSeconds: must be from 0.5 to 60"},
        {simple, "{" + cam + R"(, "floor": 2.8})",
         "kinds.json: escape.stations[0].cameras[0].floor: must be at least 0.5 m below"},
        {simple, "{" + cam + R"(, "sweepAngel": 20})",
         "kinds.json: escape.stations[0].cameras[0].sweepAngel"},
    };
    for (const Case& c : cases) {
        // All cases share the same checks, so the expected message is attached to tell which case
        // failed.
        SCOPED_TRACE(c.message);
        try {
            Parse(Level(c.enemy, c.camera));
            // Reached only when Parse accepts the bad level; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "taken";
        } catch (const engine::DataError& e) {
            // A substring match, so a message may go on after the expected part, as the floor case
            // needs.
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace fletch
