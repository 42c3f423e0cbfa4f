// Blend weights taken from the last weighing when a tree's parameters hold the same values:
// the shipped controllers, played through one script on two rigs, one reusing and one
// weighing every time, pose every bone the same bit for bit after every frame.
#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/humanoid.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

const std::filesystem::path kData = std::filesystem::path(FLETCH_SOURCE_DIR) / "data/animation";

struct Rigged {
    Animator* animator = nullptr;
    std::vector<Transform*> bones;
};

void Collect(Transform& t, std::vector<Transform*>& out) {
    out.push_back(&t);
    for (Transform* c : t.Children()) Collect(*c, out);
}

bool SameBits(const Transform& a, const Transform& b) {
    const glm::vec3 pa = a.LocalPosition(), pb = b.LocalPosition();
    const glm::quat ra = a.LocalRotation(), rb = b.LocalRotation();
    const glm::vec3 sa = a.LocalScale(), sb = b.LocalScale();
    return std::memcmp(&pa, &pb, sizeof pa) == 0 && std::memcmp(&ra, &rb, sizeof ra) == 0 &&
           std::memcmp(&sa, &sb, sizeof sa) == 0;
}

class AnimatorReuseTest : public ::testing::Test {
protected:
    void SetUp() override { library.LoadFolder(kData); }

    Rigged Make(const char* controller, bool arms, bool reuse) {
        SceneObject* root = engine.CreateObject("Rig");
        if (arms)
            BuildArmsSkeleton(engine, root->GetTransform());
        else
            BuildHumanoidSkeleton(engine, root->GetTransform());
        Rigged r;
        r.animator = root->AddComponent<Animator>(library.FindController(controller));
        r.animator->SetReuseBlendWeights(reuse);
        Collect(root->GetTransform(), r.bones);
        return r;
    }

    // Plays `frames` frames of uneven length, `drive` setting parameters before each, and
    // compares the two rigs' bones after every frame; returns how many frames differed.
    int Play(Rigged& reusing, Rigged& weighing, int frames,
             const std::function<void(Animator&, int)>& drive) {
        int differing = 0;
        for (int f = 0; f < frames; ++f) {
            drive(*reusing.animator, f);
            drive(*weighing.animator, f);
            const float dt = f % 7 == 3 ? 0.0f : 0.011f + 0.004f * static_cast<float>(f % 5);
            reusing.animator->Advance(dt);
            weighing.animator->Advance(dt);
            bool same = reusing.bones.size() == weighing.bones.size();
            for (size_t i = 0; same && i < reusing.bones.size(); ++i)
                same = SameBits(*reusing.bones[i], *weighing.bones[i]);
            same = same &&
                   reusing.animator->CurrentStateName() == weighing.animator->CurrentStateName() &&
                   reusing.animator->CurrentNormalizedTime() ==
                       weighing.animator->CurrentNormalizedTime();
            if (!same) ++differing;
        }
        return differing;
    }

    Engine engine;
    AnimationLibrary library;
};

TEST_F(AnimatorReuseTest, HandsTreeHeldMovedAndJumpingPosesTheSame) {
    Rigged reusing = Make("Hands", true, true);
    Rigged weighing = Make("Hands", true, false);
    ASSERT_NE(reusing.animator->Controller(), nullptr);
    // Held still for runs of frames, then one axis at a time, signed zeros, a jump back to a
    // value weighed before, and a corner of the plane.
    auto drive = [](Animator& a, int f) {
        const int phase = f / 12;
        float x = 0.0f, y = 0.0f;
        switch (phase % 8) {
            case 0:
                break;
            case 1:
                x = 0.05f * static_cast<float>(f % 12);
                break;
            case 2:
                x = 0.6f;
                y = f % 2 ? 0.3f : 0.0f;  // only Y changes
                break;
            case 3:
                x = -0.0f;
                y = f % 3 ? -0.0f : 0.0f;
                break;
            case 4:
                x = -1.0f;
                y = 1.0f - 0.1f * static_cast<float>(f % 12);
                break;
            case 5:
                x = 0.6f;
                y = 0.3f;
                break;
            case 6:
                x = 1.0f;
                y = 1.0f;
                break;
            default:
                x = 0.25f * static_cast<float>(f % 5) - 0.5f;
                y = -0.75f;
                break;
        }
        a.SetFloat("HandsX", x);
        a.SetFloat("HandsY", y);
    };
    EXPECT_EQ(Play(reusing, weighing, 12 * 8 * 3, drive), 0);
}

TEST_F(AnimatorReuseTest, EnemyThroughItsStatesPosesTheSame) {
    Rigged reusing = Make("Enemy", false, true);
    Rigged weighing = Make("Enemy", false, false);
    ASSERT_NE(reusing.animator->Controller(), nullptr);
    const std::vector<std::string> triggers = {
        "Walk",           "Run",           "Idle",  "AlertSeesBody", "Turn",
        "AlertSeesEnemy", "PushingButton", "Cupid", "SittingIdle",   "Idle"};
    auto drive = [&](Animator& a, int f) {
        if (f % 23 == 5) a.SetTrigger(triggers[(f / 23) % triggers.size()]);
        if (f % 31 == 0) a.SetInteger("IndexLoveDance", (f / 31) % 3);
    };
    EXPECT_EQ(Play(reusing, weighing, 23 * 20, drive), 0);
}

}  // namespace
}  // namespace engine
