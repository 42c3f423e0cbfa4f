/*
 * Builds and runs the page on which the player spends loot keys on chests. ChestsPage::Create lays
 * out the grid and the buttons, Init wires the chests to the page, and OnEnable resets them and
 * picks the best reward for the visit. A press goes from ChestUiElement to GetReward and into
 * Open, which spends a key, plays the effects, claims the reward and tells the page. OpenedChest
 * then lets play go on, offers more keys or shows CONTINUE. Init has to run before the page is
 * enabled, since OnEnable returns at once until then.
 */
#include "ui/pages/chests_page.h"

#include "core/settings/taptic_manager.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_manager.h"
#include "game/player/skin_models.h"
#include "game/progression/chest_rewards.h"
#include "game/progression/gift_controller.h"
#include "game/progression/loot_keys_manager.h"
#include "services/advertising/advertising_manager.h"
#include "ui/pages/loot_keys.h"
#include "ui/press_guard.h"
#include "ui/rewarded/rewarded_block.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace fletch {
namespace {

using namespace ui_style;

// The grid: 3 columns, as many rows as the chests need (canvas units).
constexpr int kColumns = 3;
// The distance between chest centres. CreateChest makes the cell 16 units smaller in both
// directions, 284 by 244, which leaves the gaps.
constexpr glm::vec2 kCell{300.0f, 260.0f};
// Further rows go down by kCell.y: three rows have their centres at 190, -70 and -330.
constexpr float kGridTop = 190.0f;  // centre of the first row

constexpr glm::vec4 kWood{0.72f, 0.42f, 0.18f, 1.0f};
constexpr glm::vec4 kWoodDark{0.46f, 0.24f, 0.09f, 1.0f};
constexpr glm::vec4 kWoodEdge{0.25f, 0.12f, 0.04f, 1.0f};
constexpr glm::vec4 kBand{1.0f, 0.80f, 0.22f, 1.0f};
constexpr glm::vec4 kBandDark{0.85f, 0.55f, 0.08f, 1.0f};
constexpr glm::vec4 kInsideLight{1.0f, 0.93f, 0.55f, 1.0f};
constexpr glm::vec4 kInsideDark{0.35f, 0.16f, 0.05f, 1.0f};
// The alpha of 0.75 is the peak of the flash in ChestAnimator::Open; the glow itself is created
// with alpha 0.
constexpr glm::vec4 kGlow{1.0f, 0.93f, 0.62f, 0.75f};
constexpr float kGlowAfter = 0.18f;  // alpha of the glow left in an open chest
constexpr glm::vec4 kCellBack{1.0f, 1.0f, 1.0f, 0.10f};

// Gives null while there is no GameManager, so callers have to check the result.
LootKeysManager* Keys() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetLootKeysManager() : nullptr;
}

engine::Image* Shape(engine::Transform& parent, std::string name, glm::vec4 colour,
                     glm::vec2 position, glm::vec2 size,
                     engine::ImageShape shape = engine::ImageShape::Rectangle) {
    engine::Image* i =
        engine::CreateImage(parent, std::move(name), colour, {0.5f, 0.5f}, position, size);
    i->shape = shape;
    // Drawn parts do not take presses, so a tap on a chest's picture reaches the cell that carries
    // its button.
    i->raycastTarget = false;
    return i;
}

engine::Image* Wood(engine::Transform& parent, std::string name, glm::vec2 position, glm::vec2 size,
                    float radius) {
    engine::Image* i = Shape(parent, std::move(name), kWood, position, size);
    i->gradient = true;
    i->gradientColor = kWoodDark;
    i->cornerRadius = radius;
    i->outlineColor = kWoodEdge;
    i->outlineWidth = 5.0f;
    return i;
}

engine::Image* Gold(engine::Transform& parent, std::string name, glm::vec2 position, glm::vec2 size,
                    float radius = 4.0f) {
    engine::Image* i = Shape(parent, std::move(name), kBand, position, size);
    i->gradient = true;
    i->gradientColor = kBandDark;
    i->cornerRadius = radius;
    i->outlineColor = kWoodEdge;
    i->outlineWidth = 3.0f;
    return i;
}

engine::Engine& EngineOf(const engine::Component& c) {
    return c.GetSceneObject().GetEngine();
}

// A reward on show: a coin and "+XP", or a skin's picture with its name.
ChestRewardPanel* CreateRewardPanel(engine::Transform& parent, std::string name, glm::vec2 position,
                                    float scale, bool best) {
    engine::RectTransform* root =
        engine::CreateUiElement(parent, std::move(name), {0.5f, 0.5f}, position, {260.0f, 200.0f});
    engine::Transform& t = root->GetTransform();
    t.SetLocalScale(glm::vec3(scale));
    auto* panel = root->GetSceneObject().AddComponent<ChestRewardPanel>();
    if (best) {
        // Set plays this burst for a reward flagged IsBestReward, and on a panel built without it
        // the flag has no effect.
        panel->_isUseBestRewardParticle = true;
        panel->_bestRewardParticle =
            UiParticleBurst::Create(t, "BestParticle", 18, 26.0f, {kBand, kWhite, kInsideLight});
    }
    engine::RectTransform* xp =
        engine::CreateUiElement(t, "Xp", {0.5f, 0.5f}, {0.0f, 0.0f}, {260.0f, 200.0f});
    panel->_xpRewardParent = &xp->GetSceneObject();
    panel->_xpIcon = CreateCoin(xp->GetTransform(), "Coin", {0.5f, 0.5f}, {0.0f, 30.0f}, 110.0f);
    panel->_xpCountText = CreateTitle(xp->GetTransform(), "Count", "+0", 64.0f, kWhite,
                                      {0.5f, 0.5f}, {0.0f, -60.0f}, {300.0f, 80.0f});
    engine::RectTransform* skin =
        engine::CreateUiElement(t, "Skin", {0.5f, 0.5f}, {0.0f, 0.0f}, {260.0f, 200.0f});
    panel->_skinRewardParent = &skin->GetSceneObject();
    engine::Image* frame =
        Shape(skin->GetTransform(), "Frame", kWhite, {0.0f, 25.0f}, {170.0f, 150.0f});
    frame->cornerRadius = 26.0f;
    frame->outlineColor = kBand;
    frame->outlineWidth = 6.0f;
    frame->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    panel->_skinIcon = Shape(frame->GetTransform(), "Icon", kWhite, {0.0f, 0.0f}, {150.0f, 130.0f});
    panel->_skinNameText = CreateTitle(skin->GetTransform(), "Name", "", 46.0f, kWhite,
                                       {0.5f, 0.5f}, {0.0f, -78.0f}, {340.0f, 64.0f});
    // Both groups start hidden; Set later turns on exactly one of them.
    panel->_xpRewardParent->SetActive(false);
    panel->_skinRewardParent->SetActive(false);
    return panel;
}

// One chest of the grid: the press area, the drawn chest and its animator, the sparks and
// the reward that comes out.
ChestUiElement* CreateChest(engine::Transform& content, int index, glm::vec2 position) {
    // The cell is the press area and carries the button, the ChestUiElement and the animator. The
    // parts under it are created from back to front: rays, glow and shadow, then the lid's
    // underside, the box and the lid.
    engine::Image* cell =
        engine::CreateImage(content, fmt::format("Chest_{}", index + 1), kCellBack, {0.5f, 0.5f},
                            position, kCell - glm::vec2(16.0f));
    cell->cornerRadius = 36.0f;
    engine::Transform& t = cell->GetTransform();
    auto* button = cell->GetSceneObject().AddComponent<engine::Button>();
    button->targetGraphic = cell;
    auto* chest = cell->GetSceneObject().AddComponent<ChestUiElement>();
    chest->_openButton = button;

    engine::RectTransform* body =
        engine::CreateUiElement(t, "Body", {0.5f, 0.5f}, {0.0f, -40.0f}, {220.0f, 200.0f});
    engine::Transform& b = body->GetTransform();
    auto* animator = cell->GetSceneObject().AddComponent<ChestAnimator>();
    // The animator scales and turns the body, not the cell, so the press area keeps its full size
    // even while the chest is still scaled to zero.
    animator->_body = &b;
    // Behind the chest: rays and a glow, shown when it opens.
    animator->_rays = Shape(b, "Rays", {1.0f, 0.78f, 0.16f, 0.0f}, {0.0f, 40.0f}, {300.0f, 300.0f},
                            engine::ImageShape::Star);
    animator->_glow = Shape(b, "Glow", {kGlow.r, kGlow.g, kGlow.b, 0.0f}, {0.0f, 30.0f},
                            {240.0f, 200.0f}, engine::ImageShape::Ellipse);
    Shape(b, "Shadow", {0.0f, 0.0f, 0.0f, 0.28f}, {0.0f, -62.0f}, {230.0f, 40.0f},
          engine::ImageShape::Ellipse);
    // The lid's underside stands behind the box once the lid swings back.
    engine::Image* lidInside = Wood(b, "LidInside", {0.0f, 26.0f}, {206.0f, 96.0f}, 26.0f);
    // Replaces the colours Wood has set, so the underside looks darker than the outside of the
    // lid.
    lidInside->color = kWoodDark;
    lidInside->gradientColor = kInsideDark;
    animator->_lidInside = &lidInside->GetRectTransform();
    // With the pivot on the lower edge, scaling y from 0 to 1 makes the underside grow upwards
    // from the hinge.
    animator->_lidInside->pivot = {0.5f, 0.0f};
    // The box: wood, two gold bands, a gold rim.
    Wood(b, "Box", {0.0f, -20.0f}, {200.0f, 96.0f}, 12.0f);
    // Starts with alpha 0; Open fades it in as the lid lifts.
    animator->_inside = Shape(b, "Inside", {kInsideLight.r, kInsideLight.g, kInsideLight.b, 0.0f},
                              {0.0f, 30.0f}, {190.0f, 44.0f}, engine::ImageShape::Ellipse);
    Gold(b, "BandLeft", {-60.0f, -20.0f}, {22.0f, 96.0f});
    Gold(b, "BandRight", {60.0f, -20.0f}, {22.0f, 96.0f});
    Gold(b, "Rim", {0.0f, 26.0f}, {206.0f, 12.0f}, 5.0f);
    // The lid: a rounded top with bands and the lock hanging over the box.
    engine::RectTransform* lid =
        engine::CreateUiElement(b, "Lid", {0.5f, 0.5f}, {0.0f, 28.0f}, {206.0f, 70.0f});
    // The box is centred at -20 and 96 tall, so its top is at 28, where the lid's lower edge
    // stands. Pivoting there lets Open flatten the lid towards its hinge and not towards its
    // middle.
    lid->pivot = {0.5f, 0.0f};
    animator->_lid = lid;
    engine::Transform& l = lid->GetTransform();
    engine::Image* top = Wood(l, "Top", {0.0f, 0.0f}, {206.0f, 70.0f}, 30.0f);
    // Stretched over the whole lid: with the anchors at opposite corners and a zero sizeDelta it
    // takes the lid's own size.
    top->GetRectTransform().SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    top->GetRectTransform().sizeDelta = {0.0f, 0.0f};
    for (float x : {-60.0f, 60.0f}) {
        engine::Image* band = Gold(l, x < 0 ? "BandLeft" : "BandRight", {x, 0.0f}, {22.0f, 0.0f});
        // The anchors span the lid's height, so the 0 in sizeDelta means full height, while the
        // width stays 22.
        band->GetRectTransform().SetAnchors({0.5f, 0.0f}, {0.5f, 1.0f});
        band->GetRectTransform().sizeDelta = {22.0f, 0.0f};
    }
    engine::Image* lock = Gold(l, "Lock", {0.0f, 0.0f}, {44.0f, 54.0f}, 10.0f);
    // Tied to the lid's lower edge, the 54 unit lock reaches 27 units down over the box. As a
    // child of the lid it moves and flattens with it.
    lock->GetRectTransform().SetAnchor({0.5f, 0.0f});
    Shape(lock->GetTransform(), "Keyhole", kWoodEdge, {0.0f, 4.0f}, {14.0f, 14.0f},
          engine::ImageShape::Ellipse);
    Shape(lock->GetTransform(), "Slot", kWoodEdge, {0.0f, -8.0f}, {6.0f, 16.0f});

    engine::RectTransform* centre =
        engine::CreateUiElement(b, "OpenParticleCentre", {0.5f, 0.5f}, {0.0f, 40.0f}, {1, 1});
    // Open takes just the height of this point for the sparks. It is a child of the body, whereas
    // the burst hangs on the cell and so is not scaled or turned with the chest.
    chest->_centerPlayOpenParticle = &centre->GetTransform();
    chest->_openParticle =
        UiParticleBurst::Create(t, "OpenParticle", 14, 22.0f, {kBand, kWhite, kInsideLight});
    // The best reward comes out of its chest with a burst of its own.
    chest->_chestRewardPanel = CreateRewardPanel(t, "Reward", {0.0f, 52.0f}, 0.72f, true);
    animator->_reward =
        chest->_chestRewardPanel->GetSceneObject().GetComponent<engine::RectTransform>();
    chest->_animatorController = animator;
    return chest;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// --- UiParticleBurst ---------------------------------------------------------------------

UiParticleBurst* UiParticleBurst::Create(engine::Transform& parent, std::string name, int count,
                                         float size, const std::vector<glm::vec4>& colours) {
    engine::RectTransform* root =
        engine::CreateUiElement(parent, std::move(name), {0.5f, 0.5f}, {0.0f, 0.0f}, {1, 1});
    auto* burst = root->GetSceneObject().AddComponent<UiParticleBurst>();
    // The list must not be empty: the sparks below take its first colour, and Play picks colours
    // with a modulo by its size.
    burst->_colours = colours.empty() ? std::vector<glm::vec4>{kWhite} : colours;
    for (int i = 0; i < count; ++i) {
        // Every third spark, beginning with the first, is a star 1.6 times as large. Of the 14
        // sparks of a chest, 0, 3, 6, 9 and 12 are stars, 35.2 units wide instead of 22.
        const bool star = i % 3 == 0;
        engine::Image* spark =
            Shape(root->GetTransform(), fmt::format("Spark_{}", i), burst->_colours[0],
                  {0.0f, 0.0f}, glm::vec2(star ? size * 1.6f : size),
                  star ? engine::ImageShape::Star : engine::ImageShape::Ellipse);
        spark->GetSceneObject().SetActive(false);
        burst->_sparks.push_back(spark);
    }
    return burst;
}

// Throws the sparks out from the centre in random directions while they fade and shrink. It can be
// called again during a burst, because Stop first ends the running tweens and puts the sparks
// away. The sparks are made once in Create and reused.
void UiParticleBurst::Play() {
    Stop();
    for (size_t i = 0; i < _sparks.size(); ++i) {
        engine::Image* spark = _sparks[i];
        engine::RectTransform* rect = &spark->GetRectTransform();
        const float angle = engine::Random::Range(0.0f, 6.2831853f);
        const float distance = _spread * engine::Random::Range(0.45f, 1.0f);
        // The direction is a full random turn, and the added 40 lifts the whole burst: a spark at
        // angle 0 and distance 100 ends at (100, 40).
        const glm::vec2 to{std::cos(angle) * distance, std::sin(angle) * distance + 40.0f};
        const glm::vec4 colour = _colours[i % _colours.size()];
        spark->color = colour;
        rect->anchoredPosition = {0.0f, 0.0f};
        spark->GetTransform().SetLocalScale(glm::vec3(1.0f));
        spark->GetSceneObject().SetActive(true);
        const float life = _lifetime * engine::Random::Range(0.7f, 1.0f);
        // Counts sparks in flight, not bursts. The OnKill handler below takes one off for each
        // spark, and Stop sets the count to zero.
        ++_plays;
        engine::Tweens::Vec2([rect] { return rect->anchoredPosition; },
                             [rect](glm::vec2 p) { rect->anchoredPosition = p; }, to, life)
            .SetEase(engine::Ease::OutCubic)
            .SetTarget(this)
            .SetLink(&GetSceneObject());
        // The fade also carries the clean-up. Its OnKill handler holds Refs and not plain
        // pointers, because it may run when the burst or the spark is already gone.
        engine::Tweens::Float([spark] { return spark->color.a; },
                              [spark](float a) { spark->color.a = a; }, 0.0f, life)
            .SetEase(engine::Ease::InQuad)
            .SetTarget(this)
            .SetLink(&GetSceneObject())
            .OnKill([self = engine::Ref<UiParticleBurst>(this),
                     ref = engine::Ref<engine::Image>(spark)] {
                UiParticleBurst* burst = self.Get();
                engine::Image* s = ref.Get();
                if (!burst || !s || burst->GetSceneObject().IsDestroyPending()) return;
                s->GetSceneObject().SetActive(false);
                burst->_plays = std::max(0, burst->_plays - 1);
            });
        // Has the burst as its target like the other two, so that Kill(this) ends all three tweens
        // of a spark.
        engine::Tweens::Scale(spark->GetTransform(), 0.3f, life).SetTarget(this);
    }
}

void UiParticleBurst::Stop() {
    engine::Tweens::Kill(this);
    // While the object is being destroyed the sparks may already be gone, so their pointers must
    // not be followed.
    if (GetSceneObject().IsDestroyPending()) return;
    for (engine::Image* spark : _sparks) spark->GetSceneObject().SetActive(false);
    _plays = 0;
}

void UiParticleBurst::OnDestroy() {
    // Ends the tweens alone and leaves the sparks untouched; calling Stop would add nothing during
    // destruction.
    engine::Tweens::Kill(this);
}

// --- ChestAnimator -----------------------------------------------------------------------

void ChestAnimator::KillAll() {
    // Ends the opening sequence and the tweens that run beside it, such as the pop-in and the
    // turning rays. It comes before each change of state, so that old tweens do not go on writing
    // to the same parts.
    _sequence.Kill();
    for (const engine::Tween& t : _tweens) t.Kill();
    _tweens.clear();
}

void ChestAnimator::ResetAllTriggers() {
    // Triggers take effect at once here; nothing waits to be consumed.
}

// Void is the reset and is applied here, while Show and Open go on to SetTrigger. SetTrigger sends
// Void back, which does not loop because each method handles what the other passes on. The first
// reset also records the lid's rest position, so it has to run before Open, which reads _lidAt
// without recording it.
void ChestAnimator::Play(ChestAnimationTrigger state) {
    if (state != ChestAnimationTrigger::Void) return SetTrigger(state);
    KillAll();
    _state = ChestAnimationTrigger::Void;
    // Closed and not yet on show: it pops in on Show.
    if (_lid) {
        // Zero stands for not recorded yet. CreateChest puts the lid at (0, 28), so the first
        // reset stores that value, and later ones bring the lid back to it from wherever Open has
        // moved it.
        if (_lidAt == glm::vec2(0.0f)) _lidAt = _lid->anchoredPosition;
        _lid->anchoredPosition = _lidAt;
        _lid->GetTransform().SetLocalScale(glm::vec3(1.0f));
        _lid->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    // Flat at the hinge, and so out of sight until Open unfolds it.
    if (_lidInside) _lidInside->GetTransform().SetLocalScale({1.0f, 0.0f, 1.0f});
    if (_glow) _glow->color.a = 0.0f;
    if (_rays) {
        _rays->color.a = 0.0f;
        _rays->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    if (_inside) _inside->color.a = 0.0f;
    if (_body) {
        _body->SetLocalScale(glm::vec3(0.0f));
        _body->SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    if (_reward) {
        // A negative scale marks the rest pose as not recorded. It has to be read before Open
        // shrinks the panel to zero for the first time. For a chest built here it is 0.72, with
        // the panel at (0, 52).
        if (_rewardScale < 0.0f) {
            _rewardAt = _reward->anchoredPosition;
            _rewardScale = _reward->GetTransform().LocalScale().x;
        }
        _reward->anchoredPosition = _rewardAt;
        _reward->GetSceneObject().SetActive(false);
    }
}

void ChestAnimator::SetTrigger(ChestAnimationTrigger trigger) {
    switch (trigger) {
        case ChestAnimationTrigger::Void:
            return Play(ChestAnimationTrigger::Void);
        case ChestAnimationTrigger::Show:
            return Show();
        case ChestAnimationTrigger::Open:
            return Open();
    }
}

void ChestAnimator::Show() {
    // An opened chest must not pop in again: Show arrives through a delayed call, and the chest
    // may have been opened in the meantime.
    if (_state == ChestAnimationTrigger::Open) return;
    KillAll();
    _state = ChestAnimationTrigger::Show;
    if (!_body) return;
    _body->SetLocalScale(glm::vec3(0.0f));
    _tweens.push_back(engine::Tweens::Scale(*_body, 1.0f, kShowTime)
                          .SetEase(engine::Ease::OutBack)
                          .SetLink(&GetSceneObject()));
}

// Builds one sequence on a common clock. The rattle and the squash are appended one after another;
// lid, light and reward are inserted at fixed times counted from the start. Parts that are not set
// are left out.
void ChestAnimator::Open() {
    KillAll();
    _state = ChestAnimationTrigger::Open;
    engine::SceneObject* link = &GetSceneObject();
    if (_body) {
        // The chest may be pressed before its pop-in has started or finished, so the body is first
        // put at full size and upright.
        _body->SetLocalScale(glm::vec3(1.0f));
        _body->SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    engine::Transform* body = _body;
    auto turn = [body](float degrees, float time) {
        return engine::Tweens::LocalRotate(*body, glm::vec3(0.0f, 0.0f, degrees), time)
            .SetEase(engine::Ease::InOutSine);
    };
    engine::Sequence s = engine::Tweens::Sequence().SetLink(link);
    if (body) {
        // A rattle as the key turns, a squash, then the lid.
        s = s.Append(turn(7.0f, 0.05f))
                .Append(turn(-7.0f, 0.08f))
                .Append(turn(5.0f, 0.07f))
                .Append(turn(0.0f, 0.05f))
                .Append(engine::Tweens::Scale(*body, glm::vec3(1.12f, 0.88f, 1.0f), 0.08f))
                .Append(engine::Tweens::Scale(*body, glm::vec3(1.0f), 0.2f)
                            .SetEase(engine::Ease::OutBack));
    }
    // The rattle and the squash last 0.05 + 0.08 + 0.07 + 0.05 + 0.08 = 0.33 seconds, so the lid
    // starts as the squash ends. Inserted times do not follow the appended steps: a change to the
    // rattle needs the same change here.
    const float lidAt = 0.33f;
    if (_lid) {
        engine::RectTransform* lid = _lid;
        // Counted from the recorded rest position and not from the current one, so repeated
        // openings do not creep upwards: (0, 28) gives (0, 98).
        const glm::vec2 up = _lidAt + glm::vec2(0.0f, 70.0f);
        // Swinging back, the lid's face foreshortens and it rises with its hinge.
        s = s.Insert(lidAt, engine::Tweens::Vec2([lid] { return lid->anchoredPosition; },
                                                 [lid](glm::vec2 p) { lid->anchoredPosition = p; },
                                                 up, 0.18f)
                                .SetEase(engine::Ease::OutQuad))
                .Insert(lidAt, engine::Tweens::Scale(lid->GetTransform(),
                                                     glm::vec3(1.04f, 0.0f, 1.0f), 0.18f)
                                   .SetEase(engine::Ease::InQuad));
    }
    if (_lidInside)
        s = s.Insert(lidAt + 0.05f,
                     engine::Tweens::Scale(_lidInside->GetTransform(), glm::vec3(1.0f), 0.22f)
                         .SetEase(engine::Ease::OutBack));
    // Moves the alpha to a given value in either direction; the glow and the rays use it to fade
    // out as well.
    auto fadeIn = [](engine::Image* i, float to, float time) {
        return engine::Tweens::Float([i] { return i->color.a; }, [i](float a) { i->color.a = a; },
                                     to, time);
    };
    if (_inside) s = s.Insert(lidAt, fadeIn(_inside, 1.0f, 0.2f));
    if (_glow) {
        // The alpha rises to 0.75 by 0.53 s and the size to 1.2 by 0.68 s. From there both settle
        // until 1.28 s, at 0.18 and 0.85.
        _glow->GetTransform().SetLocalScale(glm::vec3(0.4f));
        // A flash as the lid goes, then a faint glow stays in the open chest.
        s = s.Insert(lidAt, fadeIn(_glow, kGlow.a, 0.2f))
                .Insert(lidAt, engine::Tweens::Scale(_glow->GetTransform(), 1.2f, 0.35f)
                                   .SetEase(engine::Ease::OutBack))
                .Insert(lidAt + 0.35f, fadeIn(_glow, kGlowAfter, 0.6f))
                .Insert(lidAt + 0.35f, engine::Tweens::Scale(_glow->GetTransform(), 0.85f, 0.6f));
    }
    if (_rays) {
        // Visible from 0.33 s, strongest at 0.58 s and gone by 1.18 s. The turn below starts at
        // once and lasts 1.6 s, so the rays do not stand still while they can be seen. It is kept
        // in _tweens, outside the sequence, so KillAll has to end it separately.
        s = s.Insert(lidAt, fadeIn(_rays, 0.6f, 0.25f))
                .Insert(lidAt + 0.35f, fadeIn(_rays, 0.0f, 0.5f));
        // The rays turn while they flash.
        _tweens.push_back(engine::Tweens::LocalRotate(_rays->GetTransform(),
                                                      glm::vec3(0.0f, 0.0f, -90.0f), 1.6f,
                                                      engine::RotateMode::Beyond360)
                              .SetEase(engine::Ease::Linear)
                              .SetLink(link));
    }
    if (_reward) {
        engine::RectTransform* reward = _reward;
        // The same recording as in Play, for a chest opened without a reset before. It must stay
        // ahead of the lines below, which move the panel and scale it to zero.
        if (_rewardScale < 0.0f) {
            _rewardAt = reward->anchoredPosition;
            _rewardScale = reward->GetTransform().LocalScale().x;
        }
        // The reward comes up out of the box.
        reward->anchoredPosition = _rewardAt - glm::vec2(0.0f, 60.0f);
        // Starts at zero size and 60 units below its place, then grows to the recorded scale and
        // not to 1, which would make the 0.72 panel of a chest too large.
        reward->GetTransform().SetLocalScale(glm::vec3(0.0f));
        reward->GetSceneObject().SetActive(true);
        s = s.Insert(lidAt + 0.1f,
                     engine::Tweens::Vec2([reward] { return reward->anchoredPosition; },
                                          [reward](glm::vec2 p) { reward->anchoredPosition = p; },
                                          _rewardAt, 0.35f)
                         .SetEase(engine::Ease::OutBack))
                .Insert(lidAt + 0.1f,
                        engine::Tweens::Scale(reward->GetTransform(), _rewardScale, 0.3f)
                            .SetEase(engine::Ease::OutBack));
    }
    // Kept so that KillAll can end the opening when the chest is reset or destroyed.
    _sequence = s;
}

void ChestAnimator::OnDestroy() {
    KillAll();
}

// --- ChestRewardPanel --------------------------------------------------------------------

void ChestRewardPanel::Set(const RewardedGiftData& data) {
    if (_isUseBestRewardParticle && data.IsBestReward && _bestRewardParticle)
        _bestRewardParticle->Play();
    // A reward without a gift is shown as XP whatever its type says, so the code below may use
    // data.Gift without checking it.
    const bool xp = data.ChestRewardType == RewardedGiftType::Xp || !data.Gift;
    if (_xpRewardParent) _xpRewardParent->SetActive(xp);
    if (_skinRewardParent) _skinRewardParent->SetActive(!xp);
    if (xp) {
        if (_xpCountText) _xpCountText->text = fmt::format("+{} XP", data.Xp);
        // The XP sprite is the game's gold coin (the image keeps its drawn coin).
        return;
    }
    if (_skinNameText) _skinNameText->text = Upper(data.Gift->NameInUI);
    if (!_skinIcon) return;
    // The icon depends on the concrete gift class. A gift that is neither a bow with an effect nor
    // a hand leaves the texture as it was.
    engine::Engine& e = EngineOf(*this);
    if (auto* bow = dynamic_cast<const BowWithEffectData*>(data.Gift))
        _skinIcon->texture = skin_models::BowIcon(e, bow->KillEffect);
    else if (auto* hand = dynamic_cast<const HandGiftData*>(data.Gift))
        _skinIcon->texture = skin_models::HandIcon(e, hand->HandType);
}

// --- ChestUiElement ----------------------------------------------------------------------

void ChestUiElement::Init(ChestsPage* page) {
    _page = page;
    if (_openButton) {
        // The listener holds a Ref and not this, so a click that arrives after the chest is gone
        // does nothing.
        engine::Ref<ChestUiElement> self = this;
        _openButton->onClick.RemoveAllListeners();
        _openButton->onClick.AddListener([self] {
            if (ChestUiElement* c = self.Get()) c->Press();
        });
    }
}

// The gate for opening: the chest must be closed, wired to a page by Init, and the player must
// hold at least one key. Open itself checks none of this.
void ChestUiElement::Press() {
    if (_isOpened || !_page) return;
    const LootKeysManager* keys = Keys();
    if (!keys || keys->Keys() <= 0) return;
    // The reward is chosen before Open runs. GetReward depends on the number of chests opened so
    // far, and that number rises at the end of Open.
    Open(_page->GetReward());
}

void ChestUiElement::Show() {
    if (_isOpened || !_animatorController) return;
    _animatorController->ResetAllTriggers();
    _animatorController->SetTrigger(ChestAnimationTrigger::Show);
}

// The order matters. The animator comes first because it activates the reward panel, on which Set
// may then start a burst. The key is taken and the reward claimed before OnOpened, since the page
// decides from the remaining keys what to offer next.
void ChestUiElement::Open(const RewardedGiftData& data) {
    if (_animatorController) _animatorController->SetTrigger(ChestAnimationTrigger::Open);
    if (LootKeysManager* keys = Keys()) keys->RemoveKey(1);
    if (_openParticle) {
        // The sparks leave from the chest's opening.
        if (_centerPlayOpenParticle) {
            // Just the height is taken over; the burst keeps its own x and z.
            glm::vec3 p = _openParticle->GetTransform().Position();
            p.y = _centerPlayOpenParticle->Position().y;
            _openParticle->GetTransform().SetPosition(p);
        }
        _openParticle->Play();
    }
    _isOpened = true;
    if (_openButton) _openButton->interactable = false;
    if (TapticManager* taptic = TapticManager::Instance())
        taptic->CallTaptic(TapticType::MediumImpact);
    if (_chestRewardPanel) _chestRewardPanel->Set(data);
    data.ClaimReward(ChangeCondition::chest);
    // Comes last, so that the page sees the chest as opened and the key as spent.
    OnOpened.Invoke();
}

// Makes the chest usable again for the next visit. The Void state leaves it scaled to zero until
// Show, but its button already works.
void ChestUiElement::ResetChest() {
    _isOpened = false;
    if (_openButton) _openButton->interactable = true;
    if (_openParticle) _openParticle->Stop();
    if (_animatorController) _animatorController->Play(ChestAnimationTrigger::Void);
}

// --- ChestsPage --------------------------------------------------------------------------

ChestsPage* ChestsPage::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    const ChestsSettings* loaded = Settings::GetSettingsObject<ChestsSettings>();
    // A copy, so that the rest of the method treats loaded settings and defaults alike.
    const ChestsSettings settings = loaded ? *loaded : ChestsSettings::Defaults();
    if (!loaded)
        engine::Log::Error("ChestsPage: no ChestsSettings in data/Core; the defaults hold");

    engine::RectTransform* root = CreatePage(parent, "ChestsPage");
    CreateBackdrop(root->GetTransform());
    auto* group = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    root->GetSceneObject().AddComponent<PressGuard>()->_canvasGroup = group;
    engine::Transform& t = root->GetTransform();
    auto* page = root->GetSceneObject().AddComponent<ChestsPage>();

    // The best reward at the top, on a panel with a ribbon.
    engine::Image* best = engine::CreateImage(t, "BestReward", {0.16f, 0.12f, 0.36f, 0.92f},
                                              {0.5f, 1.0f}, {0.0f, -290.0f}, {620.0f, 310.0f});
    best->cornerRadius = 44.0f;
    best->outlineColor = kBand;
    best->outlineWidth = 8.0f;
    best->shadowColor = {0.0f, 0.0f, 0.0f, 0.4f};
    best->raycastTarget = false;
    CreateTitle(best->GetTransform(), "Caption", "BEST REWARD", 62.0f, kWinTitle, {0.5f, 1.0f},
                {0.0f, -50.0f}, {600.0f, 80.0f});
    page->_bestRewardPanel =
        CreateRewardPanel(best->GetTransform(), "Panel", {0.0f, -30.0f}, 1.0f, true);
    page->_lootKeys = LootKeys::Create(t, true, {0.5f, 1.0f}, {0.0f, -530.0f});

    // The chests.
    const int count = std::clamp(settings.ChestsCount, 1, ChestsSettings::kMaxChests);
    // Rounds up: 7 chests give (7 + 2) / 3 = 3 rows, and 6 give 2.
    const int rows = (count + kColumns - 1) / kColumns;
    engine::RectTransform* content = engine::CreateUiElement(
        t, "Chests", {0.5f, 0.5f}, {0.0f, 0.0f}, {kCell.x * kColumns, kCell.y * rows});
    page->_content = &content->GetTransform();
    for (int i = 0; i < count; ++i) {
        const int row = i / kColumns;
        // The last row may hold fewer chests: with 7 in total, row 2 has min(3, 7 - 6) = 1.
        const int inRow = std::min(kColumns, count - row * kColumns);
        // Centres the row on zero. Three chests stand at -300, 0 and 300, two at -150 and 150, and
        // a single one at 0.
        const float x =
            (static_cast<float>(i % kColumns) - (static_cast<float>(inRow) - 1) / 2) * kCell.x;
        // The result is not kept here; Init finds the chests again among the children of the
        // content element.
        CreateChest(content->GetTransform(), i, {x, kGridTop - static_cast<float>(row) * kCell.y});
    }

    // The key offer (a rewarded advertisement), its no-thanks, and CONTINUE.
    const float buttonsY = kGridTop - static_cast<float>(rows) * kCell.y + 10.0f;
    // The buttons sit below the last row: three rows give 190 - 780 + 10 = -580, with the
    // no-thanks button at -740.
    engine::UiButtonStyle offerStyle = ButtonStyle(ButtonKind::Action, 72.0f);
    engine::Button* offer = engine::CreateButton(t, "KeysOffer", "", {0.5f, 0.5f}, {0.0f, buttonsY},
                                                 {640.0f, 190.0f}, offerStyle);
    engine::RectTransform* keyIcon = engine::CreateUiElement(
        offer->GetTransform(), "KeyIcon", {0.5f, 0.5f}, {110.0f, 0.0f}, {120.0f, 120.0f});
    CreateKeyIcon(keyIcon->GetTransform(), 120.0f);
    page->_rewardedKeysCountText = CreateTitle(offer->GetTransform(), "Count", "+3", 90.0f, kWhite,
                                               {0.5f, 0.5f}, {-50.0f, 0.0f}, {260.0f, 130.0f});
    auto* reward = offer->GetSceneObject().AddComponent<RewardButton>();
    reward->SetRewardType(AdRewardType::chest_key);
    reward->SetButton(offer);
    DressRewardButton(*reward, offer->GetTransform());
    page->_rewardedButton = reward;
    page->_rewardedFader = offer->GetSceneObject().AddComponent<UiFader>();
    page->_noThanksButton =
        engine::CreateButton(t, "NoThanks", "NO, THANKS", {0.5f, 0.5f}, {0.0f, buttonsY - 160.0f},
                             {460.0f, 120.0f}, ButtonStyle(ButtonKind::Calm, 54.0f));
    page->_noThanksFader = page->_noThanksButton->GetSceneObject().AddComponent<UiFader>();
    // Has the same place as the key offer, so the two must not be shown together. OpenedChest and
    // OnKeysWatched hide the offer before CONTINUE can follow.
    page->_continueButton =
        engine::CreateButton(t, "Continue", "CONTINUE", {0.5f, 0.5f}, {0.0f, buttonsY},
                             {720.0f, 200.0f}, ButtonStyle(ButtonKind::Go, 88.0f));
    page->_continueFader = page->_continueButton->GetSceneObject().AddComponent<UiFader>();
    page->ApplySettings(settings);
    page->HideButtons();
    return page;
}

void ChestsPage::ApplySettings(const ChestsSettings& settings) {
    _showElementsDelay = settings.ShowElementsDelay;
    _rewards = settings.Rewards;
    _alternativeBestReward = settings.AlternativeBestReward;
    _addKeysByRewardState = settings.AddKeysByRewardState;
    // Drops what is left of the old table, so that the next draw fills up from the new one.
    _tempRewards.clear();
}

// Connects the chests and the buttons to the page, once. The two onClick listeners are added
// without clearing earlier ones, so a second pass without the guard would register them twice.
void ChestsPage::Init() {
    if (_isInited) return;
    _chestUiElements.clear();
    if (_content) {
        // The order of the children becomes the order in which the chests appear, and their number
        // tells GetReward which chest is the last.
        for (engine::Transform* child : _content->Children()) {
            auto* chest = child->GetSceneObject().GetComponent<ChestUiElement>();
            if (!chest) continue;
            chest->Init(this);
            _chestUiElements.push_back(chest);
            chest->OnOpened.Add(this, [this] { OpenedChest(); });
        }
    }
    if (_lootKeys) _lootKeys->Init();
    if (_rewardedButton) {
        _rewardedButton->OnRewarded.RemoveAllListeners();
        _rewardedButton->OnRewarded.AddListener([this] { OnKeysWatched(); });
    }
    if (_noThanksButton) _noThanksButton->onClick.AddListener([this] { Leave(); });
    if (_continueButton) _continueButton->onClick.AddListener([this] { Leave(); });
    _isInited = true;
}

void ChestsPage::HideButtons() {
    for (UiFader* f : {_rewardedFader, _noThanksFader, _continueFader})
        if (f) f->SetActive(false, true);
}

// Starts a visit from scratch: chests closed, counters at zero, a newly drawn best reward and the
// buttons hidden. What is left in _tempRewards is kept, so the ordinary rewards go on from the
// previous visit.
void ChestsPage::OnEnable() {
    if (!_isInited) return;
    _isLeaving = false;
    _openedChests = 0;
    // Calls left from an earlier visit would show chests at the wrong moment of this one.
    for (const engine::Tween& call : _showCalls) call.Kill();
    _showCalls.clear();
    for (size_t i = 0; i < _chestUiElements.size(); ++i) {
        ChestUiElement* chest = _chestUiElements[i];
        chest->ResetChest();
        engine::Ref<ChestUiElement> ref = chest;
        // Staggers the pop-ins: with a delay of 0.1 s the first chest appears at 0 and the ninth
        // at 0.8 s.
        _showCalls.push_back(
            engine::Tweens::DelayedCall(static_cast<float>(i) * _showElementsDelay, [ref] {
                if (ChestUiElement* c = ref.Get()) c->Show();
            }).SetLink(&GetSceneObject()));
    }
    // Drawn once per visit, because the panel at the top and the last chest must show the same
    // reward. The flag is set on the page's own copy, so it also covers _alternativeBestReward
    // without changing it.
    _bestReward = GetBestReward();
    _bestReward.IsBestReward = true;
    if (_bestRewardPanel) _bestRewardPanel->Set(_bestReward);
    if (_lootKeys) _lootKeys->UpdateKeys();
    HideButtons();
    // Shown with no key to open anything (a cheat, a store changed by hand): the page must
    // still offer a way on.
    const LootKeysManager* keys = Keys();
    if (!keys || keys->Keys() <= 0) OfferKeysOrContinue();
}

// Cancels the pending no-thanks button and goes back to the first key offer, so the next visit
// starts with the full series.
void ChestsPage::OnDisable() {
    _delayNotThanksTween.Kill();
    _rewardState = 0;
    // Torn down with the scene, the buttons (children) are already gone.
    if (GetSceneObject().IsDestroyPending()) return;
    if (_rewardedFader) _rewardedFader->SetActive(false, true);
}

void ChestsPage::OnDestroy() {
    _delayNotThanksTween.Kill();
    for (const engine::Tween& call : _showCalls) call.Kill();
}

RewardedGiftData ChestsPage::GetReward() {
    // The last closed chest holds the best reward: with 9 chests, that is the press made when 8
    // are open.
    if (_chestUiElements.size() == static_cast<size_t>(_openedChests) + 1) return _bestReward;
    // Ordinary rewards are drawn without putting them back, and the pool is refilled when it runs
    // dry. With a table of 8 rewards and a fresh pool, the first 8 chests give each entry once.
    if (_tempRewards.empty()) _tempRewards = _rewards;
    if (_tempRewards.empty()) return _alternativeBestReward;  // no table at all
    // The upper bound has to be exclusive, as the result is used as an index. The pool is not
    // empty at this point.
    const int i = engine::Random::Range(0, static_cast<int>(_tempRewards.size()));
    RewardedGiftData reward = _tempRewards[static_cast<size_t>(i)];
    _tempRewards.erase(_tempRewards.begin() + i);
    return reward;
}

RewardedGiftData ChestsPage::GetBestReward() {
    GameManager* gm = GameManager::Instance();
    GiftController* gifts = gm ? gm->GetGiftController() : nullptr;
    GiftData* gift = gifts ? gifts->GetRandomLockedSkin() : nullptr;
    // With no locked skin to give, or an XP gift in its place, the reward from the settings stands
    // in.
    if (!gift || dynamic_cast<XpGiftData*>(gift)) return _alternativeBestReward;
    RewardedGiftData best;
    best.ChestRewardType = RewardedGiftType::RandomSkin;
    best.Gift = gift;
    return best;
}

// Runs at the end of each opening, with the key already spent. Keys left and chests left mean that
// the page just waits for the next press; otherwise it goes on to an offer or to CONTINUE.
void ChestsPage::OpenedChest() {
    ++_openedChests;
    if (_lootKeys) _lootKeys->UpdateKeys();
    const LootKeysManager* keys = Keys();
    const bool allOpened = _openedChests >= static_cast<int>(_chestUiElements.size());
    if (keys && keys->Keys() > 0 && !allOpened) return;  // the player keeps opening
    if (allOpened) {
        // Nothing left to open: more keys would buy nothing, so no offer stands.
        _rewardState = static_cast<int>(_addKeysByRewardState.size());
        _delayNotThanksTween.Kill();
        if (_rewardedFader) _rewardedFader->SetActive(false, true);
        if (_noThanksFader) _noThanksFader->SetActive(false, true);
    }
    OfferKeysOrContinue();
}

// _rewardState is the index of the next offer in _addKeysByRewardState. Past the end there is
// nothing more to offer and CONTINUE appears; an empty list therefore leads straight to it.
void ChestsPage::OfferKeysOrContinue() {
    if (_rewardState >= static_cast<int>(_addKeysByRewardState.size())) {
        if (_continueFader) _continueFader->SetActive(true, false);
        return;
    }
    if (_rewardedKeysCountText)
        _rewardedKeysCountText->text =
            fmt::format("+{}", _addKeysByRewardState[static_cast<size_t>(_rewardState)]);
    if (_rewardedFader) _rewardedFader->SetActive(true, false);
    _delayNotThanksTween.Kill();
    const AdvertisingManager* ads = AdvertisingManager::Instance();
    // Without an advertising manager the delay is 0, so a way to decline still appears.
    const float delay = ads ? ads->NoThanksDelay() : 0.0f;
    UiFader* noThanks = _noThanksFader;
    _delayNotThanksTween = engine::Tweens::DelayedCall(delay, [noThanks] {
                               if (noThanks) noThanks->SetActive(true, false);
                           }).SetLink(&GetSceneObject());
}

void ChestsPage::OnKeysWatched() {
    // A reward that arrives after the offer was taken or the page left buys nothing.
    if (_rewardState >= static_cast<int>(_addKeysByRewardState.size()) ||
        !GetSceneObject().ActiveInHierarchy() || _isLeaving)
        return;
    // After the first offer is taken, _rewardState may still point at a valid entry, so the hidden
    // button is what tells that no offer stands.
    if (_rewardedFader && !_rewardedFader->GetSceneObject().ActiveSelf()) return;
    // The amount is read before _rewardState moves on, so the player gets the number shown on the
    // button.
    if (LootKeysManager* keys = Keys())
        keys->AddKey(_addKeysByRewardState[static_cast<size_t>(_rewardState)]);
    ++_rewardState;
    if (_rewardedFader) _rewardedFader->SetActive(false, true);
    _delayNotThanksTween.Kill();
    if (_noThanksFader) _noThanksFader->SetActive(false, true);
    // The chests still closed can now be opened with the new keys; the next offer comes from
    // OpenedChest when these run out.
    if (_lootKeys) _lootKeys->UpdateKeys();
}

// Serves both NO, THANKS and CONTINUE. The flag also makes OnKeysWatched ignore a late reward, and
// OnEnable clears it for the next visit.
void ChestsPage::Leave() {
    if (_isLeaving) return;  // a second tap during the fade would skip a level
    _isLeaving = true;
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel(false);
}

}  // namespace fletch
