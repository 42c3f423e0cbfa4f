/*
 * Builds the lucky wheel page and runs its spins: rewards are dealt, a spin is bought, the wheel
 * turns, and the segment it stops on pays. OnEnable deals the wheel, a grant from the reward
 * button reaches OnSpinBought, a tap reaches OnSpin, and the wheel calls back OnSpinComplete.
 * _isSpinBought carries the paid spin from grant to tap, and OnDisable settles it when the page
 * goes first. Init must follow Create, since it collects the segments and adds the listeners;
 * until then OnEnable does nothing.
 */
#include "ui/pages/lucky_wheel_page.h"

#include "core/helpers/collection_extensions.h"
#include "core/helpers/random_extensions.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "game/flow/game_manager.h"
#include "game/player/skin_models.h"
#include "game/progression/gift_controller.h"
#include "game/progression/lucky_wheel.h"
#include "services/advertising/advertising_manager.h"
#include "ui/pages/tap_to_start.h"
#include "ui/press_guard.h"
#include "ui/rewarded/rewarded_block.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace fletch {
namespace {

using namespace ui_style;

constexpr float kWheelY = 215.0f;  // canvas units above the screen's centre
constexpr float kRadius = LuckyWheelPage::kWheelDiameter * 0.5f;
constexpr float kIconRadius = 0.56f;    // of the radius: where a segment's icon sits
constexpr float kAmountRadius = 0.76f;  // of the radius: where its amount sits
constexpr float kSkinRadius = 0.66f;    // of the radius: where a skin's picture sits
constexpr float kPointerKick = 24.0f;   // degrees the pointer swings when a peg passes
constexpr float kTapPulse = 0.45f;      // seconds each way of the "TAP TO SPIN" pulse

// The segments' faces, round the wheel; a best reward's face is gold.
constexpr glm::vec4 kFaces[] = {
    {0.95f, 0.30f, 0.33f, 1.0f}, {0.20f, 0.62f, 0.95f, 1.0f}, {0.40f, 0.80f, 0.30f, 1.0f},
    {0.62f, 0.36f, 0.92f, 1.0f}, {1.00f, 0.56f, 0.16f, 1.0f}, {0.10f, 0.74f, 0.72f, 1.0f},
};
constexpr glm::vec4 kBestFace{1.0f, 0.84f, 0.22f, 1.0f};
constexpr glm::vec4 kBestFaceBottom{0.98f, 0.55f, 0.08f, 1.0f};

// Works byte by byte. The parameter is an unsigned char because toupper has undefined behaviour
// for negative values.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The coin's diameter for an XP reward's icon name, canvas units.
float CoinSize(const std::string& spriteXp) {
    // Any name other than these two gets the middle size, 92.
    if (spriteXp == "XpSmall") return 74.0f;
    if (spriteXp == "XpLarge") return 112.0f;
    return 92.0f;
}

// A pie slice of `degrees` pointing up from the centre of its (square) rectangle.
std::vector<glm::vec2> Slice(float degrees) {
    // Returns the centre and nine arc points in 0..1 coordinates, from the right edge over the top
    // to the left edge. For 30 degrees the arc runs from 15 to -15 degrees, so its first point is
    // about (0.63, 0.98) and its middle one (0.5, 1).
    constexpr int kArcSteps = 8;
    std::vector<glm::vec2> points{{0.5f, 0.5f}};
    for (int i = kArcSteps; i >= 0; --i) {
        const float a = glm::radians(degrees * (static_cast<float>(i) / kArcSteps - 0.5f));
        points.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
    }
    return points;
}

void Turn(engine::Transform& t, float degreesCounterClockwise) {
    t.SetLocalRotation(
        glm::angleAxis(glm::radians(degreesCounterClockwise), glm::vec3(0.0f, 0.0f, 1.0f)));
}

engine::Image* Decoration(engine::Transform& parent, std::string name, glm::vec4 colour,
                          glm::vec2 position, glm::vec2 size,
                          engine::ImageShape shape = engine::ImageShape::Ellipse) {
    engine::Image* image =
        engine::CreateImage(parent, std::move(name), colour, {0.5f, 0.5f}, position, size);
    image->shape = shape;
    image->raycastTarget = false;
    return image;
}

}  // namespace

// Sparks ------------------------------------------------------------------------------------

void UiSparks::Awake() {
    Build();
}

void UiSparks::Build() {
    // Awake and Play both call this, so the pool exists whichever runs first. Its size is fixed at
    // kMaxSparks, and finished sparks are used again instead of being created anew.
    if (!_sparks.empty()) return;
    _sparks.resize(kMaxSparks);
    for (int i = 0; i < kMaxSparks; ++i) {
        engine::Image* image = Decoration(GetTransform(), "Spark" + std::to_string(i),
                                          glm::vec4(1.0f), {0, 0}, {20, 20});
        image->GetSceneObject().SetActive(false);
        _sparks[static_cast<size_t>(i)].image = image;
    }
}

int UiSparks::Alive() const {
    return static_cast<int>(
        std::count_if(_sparks.begin(), _sparks.end(), [](const Spark& s) { return s.alive; }));
}

void UiSparks::Play() {
    Build();
    _playing = true;
    // Drops the fraction of a spark left from an earlier run. Sparks still in flight from that run
    // are kept.
    _owed = 0.0f;
    Emit(burst);
}

// Without `clear` only the emission ends: live sparks fly on in Update until their time is up.
void UiSparks::Stop(bool clear) {
    _playing = false;
    if (!clear) return;
    for (Spark& s : _sparks) {
        s.alive = false;
        if (s.image) s.image->GetSceneObject().SetActive(false);
    }
}

void UiSparks::OnDisable() {
    if (GetSceneObject().IsDestroyPending()) return;  // the sparks went first
    Stop(true);
}

// Fills free places in the pool in order. When the pool runs out, the rest of `count` is dropped
// and not made up for later.
void UiSparks::Emit(int count) {
    for (Spark& s : _sparks) {
        if (count <= 0) break;
        if (s.alive) continue;
        --count;
        // The start point on the ring and the direction of flight are drawn separately, so sparks
        // don't have to fly outwards from it. With a ringRadius of 0 they all start at the centre.
        const float around = _random.Range(0.0f, 360.0f);
        const float dir = glm::radians(direction + _random.Range(-spread * 0.5f, spread * 0.5f));
        const glm::vec2 ring{std::cos(glm::radians(around)), std::sin(glm::radians(around))};
        s.position = ring * ringRadius;
        s.velocity = glm::vec2(std::cos(dir), std::sin(dir)) * _random.Range(speed.x, speed.y);
        s.age = 0.0f;
        s.life = lifetime * _random.Range(0.7f, 1.0f);
        s.size = _random.Range(size.x, size.y);
        // An empty palette gives white; the test also keeps the index from reaching into an empty
        // vector.
        s.colour =
            colours.empty()
                ? glm::vec4(1.0f)
                : colours[static_cast<size_t>(_random.Range(0, static_cast<int>(colours.size())))];
        s.alive = true;
        s.image->GetSceneObject().SetActive(true);
    }
}

void UiSparks::Update() {
    // Unscaled time keeps the sparks moving while the game's own time is slowed or stopped.
    const float dt = engine::Time::UnscaledDeltaTime();
    if (_playing && rate > 0.0f) {
        // _owed carries fractions of a spark between frames, so the rate holds at any frame rate.
        // At 40 a second and 60 frames a second each frame adds 0.67: three frames emit 0, 1 and
        // 1.
        _owed += rate * dt;
        const int n = static_cast<int>(_owed);
        _owed -= static_cast<float>(n);
        Emit(n);
    }
    for (Spark& s : _sparks) {
        if (!s.alive) continue;
        s.age += dt;
        // The age test comes before the division by life below, so `left` stays above 0 and a
        // spark with a life of 0 is retired without being divided by.
        if (s.age >= s.life) {
            s.alive = false;
            s.image->GetSceneObject().SetActive(false);
            continue;
        }
        s.velocity.y += gravity * dt;
        s.position += s.velocity * dt;
        // `left` runs from 1 down to 0. The size shrinks to 40 percent with it, while the opacity
        // stays full until `left` drops under 0.4: at 0.2 the spark has 52 percent of its size and
        // half its alpha.
        const float left = 1.0f - s.age / s.life;
        engine::RectTransform& rt = s.image->GetRectTransform();
        rt.anchoredPosition = s.position;
        rt.sizeDelta = glm::vec2(s.size * (0.4f + 0.6f * left));
        s.image->color = {s.colour.r, s.colour.g, s.colour.b,
                          s.colour.a * std::min(1.0f, 2.5f * left)};
    }
}

// Segments ----------------------------------------------------------------------------------

void LuckyWheelSegment::SetRewardData(const RewardedGiftData& data) {
    // Runs again on the same segment at each deal, so a slice can change from skin to coin and
    // back. Each branch below therefore has to replace what the other one set, such as the
    // texture, shape and outline width.
    _rewardedGiftData = data;
    const bool isXp = data.ChestRewardType == RewardedGiftType::Xp;
    if (_descriptionText) {
        _descriptionText->GetSceneObject().SetActive(isXp);
        _descriptionText->text = std::to_string(data.Xp);
    }
    if (_icon) {
        // A reward with no Gift has no skin to picture, so it takes the coin's look and the coin's
        // place nearer the centre.
        engine::RectTransform& rt = _icon->GetRectTransform();
        rt.anchoredPosition = {0.0f, kRadius * (isXp || !data.Gift ? kIconRadius : kSkinRadius)};
        if (isXp || !data.Gift) {
            // SpriteXp: a gold coin, larger for the larger sums.
            _icon->texture = nullptr;
            _icon->shape = engine::ImageShape::Ellipse;
            _icon->color = kGold;
            _icon->outlineColor = {0.75f, 0.45f, 0.05f, 1.0f};
            _icon->outlineWidth = 8.0f;
            rt.sizeDelta = glm::vec2(CoinSize(data.SpriteXp));
        } else {
            // The skin's own picture.
            engine::Engine& e = GetEngine();
            if (auto* bow = dynamic_cast<const BowWithEffectData*>(data.Gift))
                _icon->texture = skin_models::BowIcon(e, bow->KillEffect);
            else if (auto* hand = dynamic_cast<const HandGiftData*>(data.Gift))
                _icon->texture = skin_models::HandIcon(e, hand->HandType);
            _icon->shape = engine::ImageShape::Rectangle;
            _icon->color = kWhite;
            _icon->outlineWidth = 0.0f;
            _icon->preserveAspect = true;
            rt.sizeDelta = {128.0f, 128.0f};
        }
    }
    if (_iconBack) _iconBack->GetSceneObject().SetActive(!isXp && data.Gift);
    if (_face) {
        // Takes away the outline that ClaimReward gave a slice that won.
        _face->outlineWidth = 0.0f;
        // The slice's own colour is saved once, before gold can replace it. Read again at a later
        // deal, it could be the gold of an earlier best reward, and the slice would never get its
        // own colour back.
        if (!_hasOrdinaryColour) {
            _ordinaryColour = _face->color;
            _hasOrdinaryColour = true;
        }
        _face->color = data.IsBestReward ? kBestFace : _ordinaryColour;
        _face->gradient = data.IsBestReward;
        _face->gradientColor = kBestFaceBottom;
    }
    // The pulse of a past win stops with the new reward.
    _pulse.Kill();
    // Killing the pulse leaves the slice at whatever scale it had reached, so the scale is put
    // back by hand.
    GetTransform().SetLocalScale(glm::vec3(1.0f));
}

void LuckyWheelSegment::ClaimReward() {
    // Pays from the copy stored by SetRewardData, so the player gets what the slice shows. The
    // payment comes first and needs none of the widgets.
    _rewardedGiftData.ClaimReward(ChangeCondition::lucky_wheel);
    if (_face) {
        // Outlined, so the won slice stands out while it pulses (gold on the gold rim too).
        _face->outlineColor = kWhite;
        _face->outlineWidth = 10.0f;
    }
    _pulse.Kill();
    // The yoyo swings between the scale it starts from and kPulseScale, so it has to start from
    // exactly 1.
    GetTransform().SetLocalScale(glm::vec3(1.0f));
    _pulse = engine::Tweens::Scale(GetTransform(), kPulseScale, kPulseTime)
                 .SetEase(engine::Ease::InOutSine)
                 .SetLoops(-1, engine::LoopType::Yoyo)
                 .SetLink(&GetSceneObject());
}

void LuckyWheelSegment::OnDestroy() {
    // The pulse has no end of its own, as it loops with -1.
    _pulse.Kill();
}

// The page ----------------------------------------------------------------------------------

LuckyWheelPage* LuckyWheelPage::Create(engine::Transform& parent) {
    engine::Engine& e = parent.GetSceneObject().GetEngine();
    engine::BuildScope scope(e);
    const LuckyWheelSettings* settings = Settings::GetSettingsObject<LuckyWheelSettings>();
    if (!settings)
        engine::Log::Error(
            "LuckyWheelPage: no LuckyWheelSettings in data/Core; the wheel pays "
            "nothing");
    // The page is still built without settings, with 12 slices, so that it can open and be closed
    // as usual.
    const int segments = settings ? settings->Segments : 12;

    engine::RectTransform* root = CreatePage(parent, "LuckyWheelPage");
    engine::Transform& t = root->GetTransform();
    engine::Image* backdrop = CreateBackdrop(t);
    backdrop->color = {0.05f, 0.06f, 0.18f, 0.93f};
    backdrop->gradientColor = {0.02f, 0.03f, 0.10f, 0.95f};
    auto* group = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    root->GetSceneObject().AddComponent<PressGuard>()->_canvasGroup = group;
    auto* page = root->GetSceneObject().AddComponent<LuckyWheelPage>();

    CreateTitle(t, "Title", "LUCKY WHEEL", 130.0f, kWinTitle, {0.5f, 0.5f}, {0.0f, 850.0f},
                {1040.0f, 150.0f});

    // The wheel: a glow, a gold rim, the turning body with its slices and pegs, a hub.
    const glm::vec2 centre{0.0f, kWheelY};
    Decoration(t, "Glow", {1.0f, 0.85f, 0.35f, 0.18f}, centre, glm::vec2(kWheelDiameter + 140.0f));
    engine::Image* rim = Decoration(t, "Rim", {0.98f, 0.78f, 0.20f, 1.0f}, centre,
                                    glm::vec2(kWheelDiameter + 60.0f));
    rim->outlineColor = kOutline;
    rim->outlineWidth = 8.0f;
    rim->shadowColor = {0.0f, 0.0f, 0.0f, 0.45f};
    // Only what hangs under this body turns: the slices and the pegs. The glow, rim, hub and
    // pointer are children of the page and stand still.
    engine::RectTransform* body =
        engine::CreateUiElement(t, "Wheel", {0.5f, 0.5f}, centre, glm::vec2(kWheelDiameter));
    engine::Transform& bt = body->GetTransform();
    auto* wheel = body->GetSceneObject().AddComponent<LuckyWheel>();
    wheel->_rigidbody = &bt;
    if (settings) wheel->ApplySettings(*settings);
    engine::RectTransform* slices =
        engine::CreateUiElement(bt, "Segments", {0.5f, 0.5f}, {0, 0}, glm::vec2(kWheelDiameter));
    // 12 segments give 30 degrees each; the max avoids a division by zero when there are none.
    const float angle = 360.0f / static_cast<float>(std::max(1, segments));
    for (int i = 0; i < segments; ++i) {
        // Segment i stands under the pointer when the wheel has turned i segments clockwise.
        engine::Image* face =
            engine::CreateImage(slices->GetTransform(), "Segment" + std::to_string(i),
                                kFaces[static_cast<size_t>(i) % std::size(kFaces)], {0.5f, 0.5f},
                                {0, 0}, glm::vec2(kWheelDiameter));
        face->shape = engine::ImageShape::Polygon;
        face->polygon = Slice(angle);
        face->raycastTarget = false;
        // Positive angles run counter-clockwise, so with 12 segments number 3 lies 90 degrees to
        // the left of the top and needs a clockwise turn of 90 to come under the pointer.
        Turn(face->GetTransform(), angle * static_cast<float>(i));
        engine::Transform& ft = face->GetTransform();
        // The picture and amount are placed straight up from the centre in the slice's own frame,
        // and the slice's turn carries them to their place on the wheel.
        engine::Image* back = Decoration(ft, "IconBack", {1.0f, 1.0f, 1.0f, 0.8f},
                                         {0.0f, kRadius * kSkinRadius}, {140.0f, 140.0f});
        back->outlineColor = {0.98f, 0.55f, 0.08f, 1.0f};
        back->outlineWidth = 6.0f;
        engine::Image* icon =
            Decoration(ft, "Icon", kGold, {0.0f, kRadius * kIconRadius}, {92.0f, 92.0f});
        engine::Text* amount = CreateTitle(ft, "Amount", "0", 66.0f, kWhite, {0.5f, 0.5f},
                                           {0.0f, kRadius * kAmountRadius}, {200.0f, 90.0f});
        amount->bestFit = true;
        amount->minSize = 36.0f;
        auto* segment = face->GetSceneObject().AddComponent<LuckyWheelSegment>();
        segment->_icon = icon;
        segment->_descriptionText = amount;
        segment->_face = face;
        segment->_iconBack = back;
    }
    for (int i = 0; i < segments; ++i) {
        // A peg on each border between two segments.
        const float a = glm::radians(angle * (static_cast<float>(i) + 0.5f));
        engine::Image* peg = Decoration(
            bt, "Peg" + std::to_string(i), kWhite,
            {-std::sin(a) * (kRadius - 14.0f), std::cos(a) * (kRadius - 14.0f)}, {26.0f, 26.0f});
        peg->outlineColor = kOutline;
        peg->outlineWidth = 4.0f;
    }
    engine::Image* hub = Decoration(t, "Hub", kWhite, centre, {170.0f, 170.0f});
    hub->outlineColor = {0.98f, 0.70f, 0.12f, 1.0f};
    hub->outlineWidth = 14.0f;
    hub->shadowColor = {0.0f, 0.0f, 0.0f, 0.4f};
    Decoration(hub->GetTransform(), "Star", kGold, {0, 0}, {96, 96}, engine::ImageShape::Star);

    // The pointer at the top, pointing down into the wheel; it turns about its top.
    engine::RectTransform* pointerPivot = engine::CreateUiElement(
        t, "Pointer", {0.5f, 0.5f}, {0.0f, kWheelY + kRadius + 62.0f}, {0.0f, 0.0f});
    // The arrow is 104 high and hangs 52 below the pivot, so its top edge lies on the pivot and
    // turning the pivot swings only the tip. The tip ends 42 units inside the wheel's edge: 62
    // above it, less 104.
    engine::Image* pointer =
        Decoration(pointerPivot->GetTransform(), "Arrow", {0.95f, 0.18f, 0.22f, 1.0f},
                   {0.0f, -52.0f}, {100.0f, 104.0f}, engine::ImageShape::Triangle);
    // The triangle points up by itself, and half a turn makes it point into the wheel.
    Turn(pointer->GetTransform(), 180.0f);
    pointer->outlineColor = kWhite;
    pointer->outlineWidth = 8.0f;
    pointer->shadowColor = {0.0f, 0.0f, 0.0f, 0.45f};
    wheel->_pointerJoint = &pointerPivot->GetTransform();

    // Sparks: from the pointer while turning, a burst there on the stop, confetti on a best win.
    const auto sparks = [&](std::string name, glm::vec2 at) {
        engine::RectTransform* r =
            engine::CreateUiElement(t, std::move(name), {0.5f, 0.5f}, at, {0.0f, 0.0f});
        return r->GetSceneObject().AddComponent<UiSparks>();
    };
    const glm::vec2 pointerTip{0.0f, kWheelY + kRadius - 10.0f};
    UiSparks* spinning = sparks("SpinningParticle", pointerTip);
    spinning->rate = 40.0f;
    spinning->lifetime = 0.5f;
    spinning->speed = {200.0f, 480.0f};
    spinning->direction = 90.0f;
    // Around a direction of 90 this gives angles from 15 to 165 degrees, a wide fan upwards from
    // the pointer.
    spinning->spread = 150.0f;
    spinning->size = {12.0f, 22.0f};
    spinning->colours = {kWhite, kGold};
    UiSparks* stopping = sparks("StoppingParticle", pointerTip);
    stopping->burst = 36;
    stopping->lifetime = 0.8f;
    stopping->speed = {300.0f, 800.0f};
    stopping->size = {16.0f, 30.0f};
    stopping->colours = {kWhite, kGold, {1.0f, 0.5f, 0.2f, 1.0f}};
    UiSparks* rewarded = sparks("RewardedParticle", centre);
    // The burst asks for the whole pool at once, so no spark is free until the first ones die.
    rewarded->burst = UiSparks::kMaxSparks;
    rewarded->lifetime = 1.8f;
    rewarded->ringRadius = kRadius * 0.4f;
    rewarded->speed = {500.0f, 1300.0f};
    // Pulls the confetti back down within its life: a spark sent straight up at 1300 turns after
    // about 1.2 seconds, and the longest life is 1.8.
    rewarded->gravity = -1100.0f;
    rewarded->size = {22.0f, 40.0f};
    rewarded->colours = {kGold,
                         {0.95f, 0.30f, 0.33f, 1.0f},
                         {0.20f, 0.62f, 0.95f, 1.0f},
                         {0.40f, 0.80f, 0.30f, 1.0f},
                         {0.62f, 0.36f, 0.92f, 1.0f}};

    // What the spin paid.
    engine::Text* result = CreateTitle(t, "Result", "", 96.0f, kWinTitle, {0.5f, 0.5f},
                                       {0.0f, -335.0f}, {1040.0f, 130.0f});
    result->bestFit = true;
    result->minSize = 48.0f;
    // Stays hidden until ShowResult has something to tell.
    result->GetSceneObject().SetActive(false);

    // SPIN for an advertisement; after it the wheel itself is the button, with a pulsing hint.
    engine::UiButtonStyle spinStyle = ButtonStyle(ButtonKind::Action, 88.0f);
    spinStyle.withIcon = true;
    spinStyle.icon = engine::ImageShape::Play;
    engine::Button* spin = engine::CreateButton(t, "Spin", "SPIN", {0.5f, 0.5f}, {0.0f, -515.0f},
                                                {640.0f, 200.0f}, spinStyle);
    auto* offer = spin->GetSceneObject().AddComponent<RewardButton>();
    offer->SetButton(spin);
    offer->SetRewardType(AdRewardType::lucky_wheel);
    DressRewardButton(*offer, spin->GetTransform());
    engine::Button* noThanks =
        engine::CreateButton(t, "NoThanks", "NO, THANKS", {0.5f, 0.5f}, {0.0f, -712.0f},
                             {520.0f, 130.0f}, ButtonStyle(ButtonKind::Calm, 56.0f));
    engine::RectTransform* tapParent =
        engine::CreateUiElement(t, "TapToSpin", {0.5f, 0.5f}, {0, 0}, {1080.0f, 1920.0f});
    engine::Button* tapButton =
        engine::CreateButton(tapParent->GetTransform(), "Button", "", {0.5f, 0.5f}, centre,
                             glm::vec2(kWheelDiameter + 60.0f), ButtonStyle(ButtonKind::Calm));
    if (auto* face = tapButton->GetComponent<engine::Image>()) {
        face->color = {0.0f, 0.0f, 0.0f, 0.0f};  // the wheel under it is what the player sees
        face->gradient = false;
        face->shadowColor = {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // A tap anywhere turns the wheel once it is paid: on it, on the hint or beside them.
    tapButton->GetComponent<engine::RectTransform>()->Stretch();
    engine::Text* hint = CreateTitle(tapParent->GetTransform(), "Hint", "TAP TO SPIN!", 110.0f,
                                     kWhite, {0.5f, 0.5f}, {0.0f, -515.0f}, {1000.0f, 160.0f});

    page->_luckyWheel = wheel;
    page->_rewardedButton = offer;
    page->_noThanksButton = noThanks;
    page->_segmentsParent = &slices->GetTransform();
    page->_tapToSpinParent = &tapParent->GetSceneObject();
    page->_tapToSpinButton = tapButton;
    page->_spiningParticle = spinning;
    page->_stopingParticle = stopping;
    page->_rewardedParticle = rewarded;
    page->_rewardedFader = spin->GetSceneObject().AddComponent<UiFader>();
    page->_noThanksFader = noThanks->GetSceneObject().AddComponent<UiFader>();
    page->_resultText = result;
    page->_pointer = &pointerPivot->GetTransform();
    page->_tapHint = &hint->GetTransform();
    // Has to follow the assignment of _luckyWheel, because ApplySettings passes the settings on to
    // the wheel only when it is set.
    if (settings) page->ApplySettings(*settings);
    // The page starts closed; activating it after Init runs OnEnable, which deals the rewards.
    root->GetSceneObject().SetActive(false);
    return page;
}

// Only builds the button. No click listener is added here, so the caller has to connect it to the
// page.
engine::Button* LuckyWheelPage::CreateOpenButton(engine::Transform& startScreen) {
    // A round button at the top right, a small wheel on it and SPIN under it.
    constexpr float kSize = 170.0f;
    engine::UiButtonStyle style = ButtonStyle(ButtonKind::Action, 40.0f);
    style.cornerRadius = kSize * 0.5f;
    style.outlineColor = kWhite;
    engine::Button* button = engine::CreateButton(startScreen, "LuckyWheelButton", "", {1.0f, 1.0f},
                                                  {-130.0f, -135.0f}, {kSize, kSize}, style);
    engine::Transform& bt = button->GetTransform();
    constexpr int kSlices = 8;
    engine::RectTransform* mini =
        engine::CreateUiElement(bt, "Wheel", {0.5f, 0.5f}, {0.0f, 8.0f}, {110.0f, 110.0f});
    // Eight slices of 45 degrees share six colours, so slices 6 and 7 repeat colours 0 and 1.
    // Slice 7 still differs from slice 0 beside it.
    for (int i = 0; i < kSlices; ++i) {
        engine::Image* s = Decoration(mini->GetTransform(), "Slice" + std::to_string(i),
                                      kFaces[static_cast<size_t>(i) % std::size(kFaces)], {0, 0},
                                      {110.0f, 110.0f}, engine::ImageShape::Polygon);
        s->polygon = Slice(360.0f / kSlices);
        Turn(s->GetTransform(), 360.0f / kSlices * static_cast<float>(i));
    }
    Decoration(mini->GetTransform(), "Hub", kWhite, {0, 0}, {30.0f, 30.0f});
    Decoration(bt, "Pointer", kWhite, {0.0f, 64.0f}, {30.0f, 26.0f}, engine::ImageShape::Triangle)
        ->GetTransform()
        .SetLocalEulerAngles({0.0f, 0.0f, 180.0f});
    engine::Text* label = CreateTitle(bt, "Caption", "SPIN", 46.0f, kWhite, {0.5f, 0.0f},
                                      {0.0f, -30.0f}, {220.0f, 60.0f});
    label->raycastTarget = false;
    return button;
}

void LuckyWheelPage::ApplySettings(const LuckyWheelSettings& s) {
    _bestRewardsCount = s.BestRewardsCount;
    _rewards = s.Rewards;
    _alternativeBestReward = s.AlternativeBestReward;
    if (_luckyWheel) _luckyWheel->ApplySettings(s);
}

void LuckyWheelPage::Init() {
    // Without this guard a second call would add the listeners again, and one press would then be
    // handled twice.
    if (_isInited) return;
    _segments.clear();
    if (_segmentsParent) {
        // The child order becomes the segment's index. It must match the order in which Create
        // placed the slices round the wheel, since the index the wheel reports is looked up in
        // this vector.
        for (size_t i = 0; i < _segmentsParent->ChildCount(); ++i)
            if (auto* s = _segmentsParent->GetChild(i)
                              ->GetSceneObject()
                              .GetComponent<LuckyWheelSegment>())
                _segments.push_back(s);
    }
    if (_noThanksButton) _noThanksButton->onClick.AddListener([this] { NoThanks(); });
    if (_rewardedButton) _rewardedButton->OnRewarded.AddListener([this] { OnSpinBought(); });
    if (_tapToSpinButton) _tapToSpinButton->onClick.AddListener([this] { OnSpin(); });
    _isInited = true;
    // On a page that is already active, an earlier OnEnable returned early because _isInited was
    // still false. It is called by hand here so that the wheel gets dealt.
    if (GetSceneObject().ActiveInHierarchy()) OnEnable();
}

RewardedGiftData LuckyWheelPage::GetReward(bool isBestReward) {
    // Each ordinary segment draws for itself, so the same reward may stand on several segments.
    if (!isBestReward) return ListExtensions::GetRandom(_rewards);
    // A missing controller, a missing gift and an XP gift all end in _alternativeBestReward. Only
    // a real skin is wrapped as a RandomSkin reward below.
    GiftController* gifts = GiftController::Current();
    GiftData* gift = gifts ? gifts->GetRandomLockedSkin() : nullptr;
    // An XP gift means no random skin is left.
    if (!gift || dynamic_cast<XpGiftData*>(gift)) return _alternativeBestReward;
    RewardedGiftData best;
    best.IsBestReward = true;
    best.ChestRewardType = RewardedGiftType::RandomSkin;
    best.Gift = gift;
    return best;
}

void LuckyWheelPage::RandomizeWheel() {
    // Confetti and sparks of the last spin are removed at once, so they don't hang over the new
    // deal.
    for (UiSparks* p : {_spiningParticle, _stopingParticle, _rewardedParticle})
        if (p) p->Stop(true);
    // Drawn once, before the loop, so all the best segments offer the same reward. Drawing for
    // each segment could put different skins on one wheel.
    const RewardedGiftData best = GetReward(true);
    const int n = static_cast<int>(_segments.size());
    // Distinct segments for the best reward; never all of them.
    const int count = std::clamp(_bestRewardsCount, 0, std::max(0, n - 1));
    std::vector<int> indexes;
    while (static_cast<int>(indexes.size()) < count) {
        const int i = RandomExtensions::Randomize(0, n);
        if (std::find(indexes.begin(), indexes.end(), i) == indexes.end()) indexes.push_back(i);
    }
    if (_luckyWheel) {
        _luckyWheel->SetBestRewardIndexes(indexes);
        _luckyWheel->RandomizeStartRotation();
    }
    for (int i = 0; i < n; ++i) {
        const bool isBest = std::find(indexes.begin(), indexes.end(), i) != indexes.end();
        _segments[static_cast<size_t>(i)]->SetRewardData(isBest ? best : GetReward(false));
    }
}

void LuckyWheelPage::OnEnable() {
    if (!_isInited) return;
    // Marks this deal as not yet spun, so the first spin bought uses the wheel the player is
    // looking at.
    _isFirstSpeen = true;
    _isSpinBought = false;
    RandomizeWheel();
    if (_resultText) _resultText->GetSceneObject().SetActive(false);
    if (_tapToSpinParent) _tapToSpinParent->SetActive(false);
    _delayNotThanksTween.Kill();
    // The offer is there at once, while the way out is hidden and fades in only after the delay.
    if (_rewardedFader) _rewardedFader->SetActive(true, true);
    if (_noThanksFader) _noThanksFader->SetActive(false, true);
    ShowNoThanksLater();
}

void LuckyWheelPage::ShowNoThanksLater() {
    _delayNotThanksTween.Kill();
    const AdvertisingManager* ads = AdvertisingManager::Instance();
    // Three seconds when there is no advertising manager to ask.
    const float delay = ads ? ads->NoThanksDelay() : 3.0f;
    UiFader* fader = _noThanksFader;
    _delayNotThanksTween = engine::Tweens::DelayedCall(delay, [fader] {
                               if (fader) fader->SetActive(true, false);
                           }).SetLink(&GetSceneObject());
}

void LuckyWheelPage::OnSpinBought() {
    // One spin per grant: a second grant while one waits or turns buys nothing more.
    if (_isSpinBought || (_luckyWheel && _luckyWheel->IsSpinning())) return;
    // A hidden page can't be tapped, so the spin is started and finished right here. It still ends
    // in OnSpinComplete, which pays it like any other, and _isSpinBought stays false.
    if (!GetSceneObject().ActiveInHierarchy()) {
        // The grant came after the page went: the spin lands at once on the wheel as dealt.
        if (_luckyWheel && _luckyWheel->Spin([this](int i) { OnSpinComplete(i); }))
            _luckyWheel->CompleteNow();
        return;
    }
    // From here on further grants are refused. OnSpin clears the flag again, and while the wheel
    // then turns, IsSpinning takes over the refusal.
    _isSpinBought = true;
    if (_tapToSpinParent) _tapToSpinParent->SetActive(true);
    _delayNotThanksTween.Kill();
    if (_rewardedFader) _rewardedFader->SetActive(false, true);
    if (_noThanksFader) _noThanksFader->SetActive(false, true);
    if (_resultText) _resultText->GetSceneObject().SetActive(false);
    // The first spin keeps the deal from OnEnable. Each later one gets new rewards, which also
    // ends the pulse and outline of the slice that won before.
    if (!_isFirstSpeen) RandomizeWheel();
    _isFirstSpeen = false;
    if (_tapHint) {
        _tapPulse.Kill();
        // A pulse cut off earlier may have left the hint enlarged, and the yoyo must swing from 1.
        _tapHint->SetLocalScale(glm::vec3(1.0f));
        _tapPulse = engine::Tweens::Scale(*_tapHint, 1.1f, kTapPulse)
                        .SetEase(engine::Ease::InOutSine)
                        .SetLoops(-1, engine::LoopType::Yoyo)
                        .SetLink(&GetSceneObject());
    }
}

void LuckyWheelPage::OnSpin() {
    // A tap counts only with a paid spin waiting and the wheel at rest, so a double tap can't turn
    // it twice.
    if (!_isSpinBought || !_luckyWheel || _luckyWheel->IsSpinning()) return;
    // The paid spin is used up before the wheel starts. OnDisable also looks at this flag, and it
    // would otherwise try to start the same spin again.
    _isSpinBought = false;
    _tapPulse.Kill();
    if (_tapToSpinParent) _tapToSpinParent->SetActive(false);
    if (_spiningParticle) _spiningParticle->Play();
    _luckyWheel->Spin([this](int index) { OnSpinComplete(index); });
}

void LuckyWheelPage::OnSpinComplete(int index) {
    // Only the stream ends here; sparks already in the air finish their flight while the stopping
    // burst plays.
    if (_spiningParticle) _spiningParticle->Stop(false);
    if (_stopingParticle) _stopingParticle->Play();
    if (index < 0 || index >= static_cast<int>(_segments.size())) return;
    LuckyWheelSegment* segment = _segments[static_cast<size_t>(index)];
    if (segment->Reward().IsBestReward && _rewardedParticle) _rewardedParticle->Play();
    // The payment happens here, once per completed spin. The result text below reads the same
    // stored reward, so the text and the payment agree.
    segment->ClaimReward();
    ++_spinsClaimed;
    ShowResult(segment->Reward());
    // Offers the next spin at once, while the way out waits for its delay again, as it does when
    // the page opens.
    if (_rewardedFader) _rewardedFader->SetActive(true, false);
    ShowNoThanksLater();
}

void LuckyWheelPage::ShowResult(const RewardedGiftData& reward) {
    if (!_resultText) return;
    // The same test as in SetRewardData, so the text and the slice agree on what was won. An Xp of
    // 250 reads "+250 XP!", and a skin named "Ice" reads "NEW: ICE!".
    if (reward.ChestRewardType == RewardedGiftType::Xp || !reward.Gift)
        _resultText->text = "+" + std::to_string(reward.Xp) + " XP!";
    else
        _resultText->text = "NEW: " + Upper(reward.Gift->NameInUI) + "!";
    engine::Transform& t = _resultText->GetTransform();
    _resultText->GetSceneObject().SetActive(true);
    // The pop below isn't kept in a member, so an earlier one still running is stopped through its
    // transform before the scale goes back to 0.
    engine::Tweens::Kill(&t);
    t.SetLocalScale(glm::vec3(0.0f));
    engine::Tweens::Scale(t, 1.0f, 0.4f).SetEase(engine::Ease::OutBack).SetLink(&GetSceneObject());
}

void LuckyWheelPage::NoThanks() {
    GameManager* gm = GameManager::Instance();
    if (TapToStart* start = gm ? gm->GetTapToStart() : nullptr) start->RefreshPage();
    // Closing the page runs OnDisable, which settles a spin still waiting or turning. The page
    // closes even when there is no start screen to refresh.
    GetSceneObject().SetActive(false);
}

void LuckyWheelPage::Update() {
    // The pointer is knocked aside as each peg passes it and falls back towards the middle of
    // the segment.
    if (!_pointer || !_luckyWheel) return;
    // Measures the rotation in segments, moved by half a segment because the pegs stand on the
    // borders. With 30-degree segments a rotation of 15 gives 1.0, a peg right at the pointer, and
    // 30 gives 1.5, the middle of a segment.
    const float segments = _luckyWheel->Rotation() / _luckyWheel->SegmentAngle() + 0.5f;
    const float phase = segments - std::floor(segments);  // 0 just after a peg, 0.5 centred
    // Falls from 1 at the peg to 0 at a phase of 0.4 and stays there until the next peg. At a
    // rotation of 18 the phase is 0.1 and the kick 0.75; squared and times 24, that swings the
    // pointer by 13.5 degrees.
    const float kick = std::max(0.0f, 1.0f - phase / 0.4f);
    Turn(*_pointer, kPointerKick * kick * kick);
}

void LuckyWheelPage::OnDisable() {
    // Torn down with the scene: the page's parts are gone already.
    if (GetSceneObject().IsDestroyPending()) return;
    // A spin bought or turning is paid out, not lost, when the page goes (a restart).
    if (_isSpinBought) OnSpin();
    // Has to follow OnSpin, which only starts the wheel; this brings it to its end. OnSpinComplete
    // fades the offer in and starts the delay again, so the kills and the hiding below must come
    // after this line.
    if (_luckyWheel) _luckyWheel->CompleteNow();
    _delayNotThanksTween.Kill();
    _tapPulse.Kill();
    if (_rewardedFader) _rewardedFader->SetActive(false, true);
    if (_noThanksFader) _noThanksFader->SetActive(false, true);
}

void LuckyWheelPage::OnDestroy() {
    // Both tweens are linked to the page's object as well; killing them here ends them together
    // with the component.
    _delayNotThanksTween.Kill();
    _tapPulse.Kill();
}

}  // namespace fletch
