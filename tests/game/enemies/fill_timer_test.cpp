#include "game/enemies/fill_timer.h"

#include "core/update/mono_updator.h"
#include "engine/core/engine.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

// Destroying an object with a running countdown used to read its display after the display
// (a child destroyed with it) was freed; the sanitizer build catches the use after free.
TEST(FillTimer, DestroyedWithItsDisplayWhileRunning) {
    engine::Engine e;
    e.CreateObject("MonoUpdator")->AddComponent<MonoUpdator>();
    engine::SceneObject* button = e.CreateObject("Button");
    FillTimer* timer = BuildFillTimer(*button, {0.0f, 1.0f, 0.0f}, {1.0f, 0.2f, 0.2f, 1.0f});
    bool completed = false;
    timer->StartTimer(5.0f, [&] { completed = true; });
    e.Step(1.0f / 60);
    EXPECT_TRUE(timer->IsRunning());
    e.Destroy(button);
    e.Step(1.0f / 60);
    for (int i = 0; i < 400; ++i) e.Step(1.0f / 60);
    EXPECT_FALSE(completed);  // a destroyed countdown never completes
}

}  // namespace
}  // namespace fletch
