/*
 * Builds a small demo scene and drives five rigs through a repeating cycle of walking, falling and
 * starting again. RunRagdollSandbox makes sure the animations are loaded, adds the scenery, then
 * creates a SandboxDirector and fills its two lists in step, so that one index names the same
 * character in both. After that the director works alone: its clock decides in each update whether
 * to restart the cycle, move a character forward or knock it over. Its Start already walks both
 * lists, so they have to be filled before it runs.
 */
#include "engine/rig/ragdoll_sandbox.h"

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/assets/data_dir.h"
#include "engine/core/engine.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <vector>

namespace engine {

namespace {

// The table of shirts below has one entry per character, so a larger count needs more shirts as
// well.
constexpr int kCharacters = 5;
// The last knock comes at 2.0 + 0.6 * 4 = 4.4 s, which leaves that character 3.6 s on the ground.
// More characters or a longer gap eat into that time.
constexpr float kCycle = 8.0f;       // s: walk, fall, lie, stand up again
constexpr float kFirstKnock = 2.0f;  // s into the cycle
constexpr float kKnockGap = 0.6f;    // s between two knocks
constexpr float kWalkSpeed = 1.1f;   // m/s, matches the walk clip's stride
constexpr float kKnockSpeed = 4.0f;  // m/s away from the camera, plus some up and aside

const std::array<HumanoidLook, kCharacters> kLooks = [] {
    std::array<HumanoidLook, kCharacters> looks;
    const glm::vec4 shirts[] = {{0.92f, 0.30f, 0.12f, 1},
                                {0.15f, 0.55f, 0.95f, 1},
                                {0.95f, 0.80f, 0.15f, 1},
                                {0.55f, 0.25f, 0.85f, 1},
                                {0.20f, 0.80f, 0.35f, 1}};
    for (int i = 0; i < kCharacters; ++i) looks[i].shirt = shirts[i];
    looks[1].skin = looks[1].face = {0.55f, 0.38f, 0.26f, 1};
    looks[3].hair = {0.85f, 0.70f, 0.35f, 1};
    return looks;
}();

// Runs the walk-knock-stand cycle of the sandbox's characters.
class SandboxDirector final : public Behaviour {
public:
    // Plain pointers that the director does not own: the rigs must stay alive for as long as it
    // updates. Restart reads starts[i] for every rigs[i], so the lists must have the same length.
    std::vector<HumanoidRig*> rigs;
    std::vector<glm::vec3> starts;

protected:
    void Start() override { Restart(); }

    void Update() override {
        const float dt = GetEngine().GetTime().deltaTime;
        _clock += dt;
        // The restart sets the clock to zero and the loop below still runs, so the characters take
        // their first step in the same frame.
        if (_clock >= kCycle) Restart();
        for (size_t i = 0; i < rigs.size(); ++i) {
            HumanoidRig& rig = *rigs[i];
            // A character that is already down is left to the physics. Without this test it would
            // be knocked again in every frame until the restart.
            if (rig.IsRagdoll()) continue;
            if (_clock >= kFirstKnock + kKnockGap * i) {
                // Characters with an odd index are pushed towards +X, those with an even one
                // towards -X, so neighbours fall to different sides.
                Knock(rig, i % 2 ? 1.0f : -1.0f);
                continue;
            }
            Transform& t = rig.GetTransform();
            t.SetPosition(t.Position() + t.Forward() * (kWalkSpeed * dt));
        }
    }

private:
    // Puts every character back to its starting pose, whether or not it was knocked down. The
    // identity rotation faces +Z, away from the camera, which is the direction Update then walks
    // in.
    void Restart() {
        _clock = 0;
        for (size_t i = 0; i < rigs.size(); ++i) {
            HumanoidRig& rig = *rigs[i];
            rig.SetRagdoll(false);
            rig.GetTransform().SetPositionAndRotation(starts[i], glm::quat(1, 0, 0, 0));
            // Going back to Idle first gives the trigger the same starting state in every cycle,
            // whatever the animator was doing before.
            rig.GetAnimator().Play("Idle");
            rig.GetAnimator().SetTrigger("Walk");
        }
    }

    void Knock(HumanoidRig& rig, float side) {
        // The rig becomes a ragdoll before it is pushed. For character 0 the push is (-1.2, 1.5,
        // 4.0): aside, up and away from the camera.
        rig.SetRagdoll(true);
        rig.AddForce({side * 1.2f, 1.5f, kKnockSpeed}, ForceMode::VelocityChange);
        // A little extra on the head so that every fall looks different.
        rig.AddForceAtBone("Head", {side * 1.5f, 0.5f, GetEngine().GetRandom().Range(-2.f, 2.f)},
                           ForceMode::VelocityChange);
    }

    float _clock = 0;
};

void AddScenery(Engine& e) {
    RenderSettings& look = RenderSystem::Get().Settings();
    look.sky.top = {0.36f, 0.58f, 0.88f};
    look.sky.bottom = {0.80f, 0.88f, 0.96f};
    look.ambient = {0.40f, 0.43f, 0.48f};

    SceneObject* camera = e.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->GetTransform().SetPosition({0, 5.0f, -9.0f});
    camera->GetTransform().LookAt({0, 0.5f, 4.0f});
    camera->AddComponent<SceneCamera>()->fieldOfView = 55;

    SceneObject* light = e.CreateObject("Sun");
    light->GetTransform().SetForward({-0.35f, -1.0f, 0.45f});
    light->AddComponent<SceneLight>()->intensity = 0.8f;

    // A muted floor so that the saturated, rim-lit figures stand out against it.
    SceneObject* floor = e.CreateObject("Floor");
    // The box is 1 m thick and its centre lies at -0.5, so its top is at y = 0, where the
    // characters start. The crates follow the same rule: 0.8 m high with their centre at 0.4.
    floor->GetTransform().SetPosition({0, -0.5f, 2});
    floor->AddComponent<BoxCollider>()->SetSize({30, 1, 30});
    auto* floorMesh = floor->AddComponent<MeshRenderer>();
    floorMesh->mesh = rig::BoxMesh({30, 1, 30});
    floorMesh->SetMaterial(rig::ColourMaterial("Floor", {0.55f, 0.57f, 0.52f, 1}, 0));
    floorMesh->isStatic = true;

    const glm::vec3 crates[] = {{-3.2f, 0.4f, 6}, {3.0f, 0.4f, 7}, {0.4f, 0.4f, 10}};
    for (const glm::vec3& at : crates) {
        SceneObject* crate = e.CreateObject("Crate");
        crate->GetTransform().SetPosition(at);
        crate->AddComponent<BoxCollider>()->SetSize({0.8f, 0.8f, 0.8f});
        auto* r = crate->AddComponent<MeshRenderer>();
        r->mesh = rig::BoxMesh({0.8f, 0.8f, 0.8f});
        r->SetMaterial(rig::ColourMaterial("Crate", {0.62f, 0.45f, 0.25f, 1}, 0));
    }
}

}  // namespace

void RunRagdollSandbox(Engine& engine) {
    // The "Enemy" controller stands for the whole folder here: when it is found, nothing is loaded
    // again.
    if (!AnimationLibrary::Shared().FindController("Enemy"))
        AnimationLibrary::Shared().LoadFolder(DataDir::Get() / "animation");
    AddScenery(engine);
    auto* director = engine.CreateObject("RagdollSandbox")->AddComponent<SandboxDirector>();
    for (int i = 0; i < kCharacters; ++i) {
        SceneObject* o = engine.CreateObject("Character" + std::to_string(i));
        // Five places 1.2 m apart, from x = -2.4 to 2.4. Odd ones stand 0.8 m further from the
        // camera, which staggers the row.
        const glm::vec3 start(-2.4f + 1.2f * i, 0, (i % 2) * 0.8f);
        o->GetTransform().SetPosition(start);
        director->rigs.push_back(&HumanoidRig::Build(*o, kLooks[i]));
        director->starts.push_back(start);
    }
}

}  // namespace engine
