/*
 * Builds and runs the page that shows one gift and gives it in return for a watched advertisement.
 * Create assembles the whole widget tree once and leaves it switched off; Activate then resets the
 * page for one gift and plays the entrance. From there the rewarded block either calls
 * ClaimReward, which opens the gift, or goes straight to Finish. A claimed skin reaches Finish
 * through the claim button and an XP box through a timer. Two flags cleared by Activate,
 * _isRewarded and _isClaimed, keep the grant and the exit to one each per showing.
 */
#include "ui/pages/claim_gift_page.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "game/player/skin_models.h"
#include "game/progression/gift_data.h"
#include "ui/rewarded/rewarded_block.h"
#include "ui/ui_style.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <string>

namespace fletch {
namespace {

using namespace ui_style;

constexpr float kRaysTurn = 12.0f;  // s per full turn of the ray backdrop

std::string Upper(std::string s) {
    // The string is taken by value, so the caller's text keeps its case. The lambda takes unsigned
    // char because std::toupper is undefined for negative values, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Icons made here share one centre and one 620 by 620 box, so the selectors can swap one for
// another without moving anything. Raycasts are off because the picture is only for show.
engine::Image* IconImage(engine::Transform& parent, std::string name,
                         std::shared_ptr<engine::UiTexture> texture) {
    engine::Image* image = engine::CreateImage(parent, std::move(name), kWhite, {0.5f, 0.5f},
                                               {0.0f, 0.0f}, {620.0f, 620.0f});
    image->texture = std::move(texture);
    image->preserveAspect = true;
    image->raycastTarget = false;
    return image;
}

}  // namespace

// Runs whenever the box is switched on, so a box opened on an earlier showing starts closed again.
// The lid's move is killed before the reset; left running, it would carry the lid away from its
// rest position.
void GiftXpBox::OnEnable() {
    _open.Kill();
    _isOpen = false;
    if (_lid) {
        _lid->SetLocalPosition({0.0f, 0.0f, 0.0f});
        _lid->SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    if (_xpCount) _xpCount->GetSceneObject().SetActive(false);
}

// Shows the count and throws the lid. The box counts as open from the first moment, not from the
// end of the flight, and also when it has no lid to move.
void GiftXpBox::PlayAnimation() {
    _isOpen = true;
    if (_xpCount) {
        _xpCount->GetSceneObject().SetActive(true);
        engine::Transform& t = _xpCount->GetTransform();
        // The count starts from nothing and grows to full size; without the zero scale there would
        // be no growth to see.
        t.SetLocalScale(glm::vec3(0.0f));
        engine::Tweens::Scale(t, 1.0f, kOpenDuration).SetEase(engine::Ease::OutBack);
    }
    if (!_lid) return;
    _open.Kill();
    // The lid flies up and tips over.
    _open = engine::Tweens::LocalMove(*_lid, {60.0f, 260.0f, 0.0f}, kOpenDuration)
                .SetEase(engine::Ease::OutQuad)
                .SetLink(&GetSceneObject());
    engine::Tweens::LocalRotate(*_lid, {0.0f, 0.0f, -35.0f}, kOpenDuration)
        .SetLink(&GetSceneObject());
}

// Only the text changes here, so the order of this call and PlayAnimation doesn't matter. A value
// of 50 reads "+50".
void GiftXpBox::SetValue(int xp) {
    if (_xpCount) _xpCount->text = "+" + std::to_string(xp);
}

// Builds the page under parent and fills in the fields the other methods use. Content that depends
// on the gift is left for Activate.
ClaimGiftPage* ClaimGiftPage::Create(engine::Transform& parent) {
    engine::Engine& e = parent.GetSceneObject().GetEngine();
    engine::BuildScope scope(e);
    engine::RectTransform* root = CreatePage(parent, "ClaimGiftPage");
    engine::Transform& t = root->GetTransform();
    // Opaque: the win page stays active under it, and its texts showed through a veil.
    engine::Image* backdrop = CreateBackdrop(t);
    backdrop->color = {0.05f, 0.06f, 0.16f, 1.0f};
    backdrop->gradientColor = {0.02f, 0.03f, 0.10f, 1.0f};
    root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    auto* page = root->GetSceneObject().AddComponent<ClaimGiftPage>();

    // A sunburst of ten rays (two stars a tenth of a turn apart) over a soft glow.
    engine::Image* glow = engine::CreateImage(t, "Glow", {1.0f, 0.85f, 0.35f, 0.22f}, {0.5f, 0.5f},
                                              {0.0f, 250.0f}, {760.0f, 760.0f});
    glow->shape = engine::ImageShape::Ellipse;
    glow->raycastTarget = false;
    engine::RectTransform* rays =
        engine::CreateUiElement(t, "Rays", {0.5f, 0.5f}, {0.0f, 250.0f}, {1500.0f, 1500.0f});
    // The second star is turned by 36 degrees, half of the 72 between the points of a five-pointed
    // star, so its points fall midway between those of the first.
    for (int i = 0; i < 2; ++i) {
        engine::Image* star =
            engine::CreateImage(rays->GetTransform(), "Star" + std::to_string(i),
                                {1.0f, 0.86f, 0.3f, 0.16f}, {0.5f, 0.5f}, {0, 0}, {1500, 1500});
        star->shape = engine::ImageShape::Star;
        star->raycastTarget = false;
        star->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, 36.0f * static_cast<float>(i)});
    }
    // Only the common parent is turned, which keeps the two stars at their fixed offset from each
    // other.
    page->_rotator = &rays->GetTransform();
    page->_titleText = CreateTitle(t, "Title", "NEW GIFT!", 150.0f, kWinTitle, {0.5f, 0.5f},
                                   {0.0f, 740.0f}, {1000.0f, 190.0f});

    // Bow icons, hand icons and the XP box all live under this one element, so the entrance can
    // scale it without knowing which kind of gift is on show.
    engine::RectTransform* visual =
        engine::CreateUiElement(t, "GiftVisual", {0.5f, 0.5f}, {0.0f, 250.0f}, {640.0f, 640.0f});
    page->_giftVisualParent = &visual->GetTransform();
    // One icon per enum value is built up front and registered under that value. Activate then
    // only switches objects on and off, and a value added to EnumNames gets its icon without a
    // change here.
    for (const auto& [effect, name] : EnumNames<KillEffect>::Values) {
        engine::Image* icon = IconImage(visual->GetTransform(), "Bow." + std::string(name),
                                        skin_models::BowIcon(e, effect));
        page->_skinWeaponSelector.Add(effect, {&icon->GetSceneObject()});
    }
    for (const auto& [hand, name] : EnumNames<HandType>::Values) {
        engine::Image* icon = IconImage(visual->GetTransform(), "Hand." + std::string(name),
                                        skin_models::HandIcon(e, hand));
        page->_skinHandSelector.Add(hand, {&icon->GetSceneObject()});
    }
    {
        // The XP box: a gold-banded chest whose lid flies off.
        engine::RectTransform* box = engine::CreateUiElement(visual->GetTransform(), "XpBox",
                                                             {0.5f, 0.5f}, {0, -40}, {420, 320});
        engine::Image* body =
            engine::CreateImage(box->GetTransform(), "Body", {0.62f, 0.36f, 0.16f, 1.0f},
                                {0.5f, 0.5f}, {0, -50}, {400, 240});
        body->cornerRadius = 24.0f;
        body->outlineColor = kOutline;
        body->outlineWidth = 8.0f;
        body->gradient = true;
        body->gradientColor = {0.45f, 0.24f, 0.1f, 1.0f};
        engine::CreateImage(body->GetTransform(), "Band", kGold, {0.5f, 0.5f}, {0, 0}, {60, 240});
        CreateCoin(body->GetTransform(), "Coin", {0.5f, 0.5f}, {0, 0}, 110.0f);
        // The lid overlaps the body slightly so that no gap shows: the body reaches up to -50 +
        // 120 = 70, while the lid reaches down to 105 - 45 = 60.
        engine::Image* lid =
            engine::CreateImage(box->GetTransform(), "Lid", {0.72f, 0.42f, 0.18f, 1.0f},
                                {0.5f, 0.5f}, {0, 105}, {440, 90});
        lid->cornerRadius = 20.0f;
        lid->outlineColor = kOutline;
        lid->outlineWidth = 8.0f;
        engine::CreateImage(lid->GetTransform(), "Band", kGold, {0.5f, 0.5f}, {0, 0}, {60, 90});
        engine::Text* count = CreateTitle(box->GetTransform(), "Count", "+0", 130.0f, kGold,
                                          {0.5f, 0.5f}, {0, 250}, {500, 160});
        auto* xpBox = box->GetSceneObject().AddComponent<GiftXpBox>();
        // The lid's own element moves; its anchored spot is where it rests.
        engine::RectTransform* lidPivot =
            engine::CreateUiElement(box->GetTransform(), "LidPivot", {0.5f, 0.5f}, {0, 0}, {0, 0});
        // The lid keeps its own offset of 105 under a pivot that sits at the origin. OnEnable can
        // therefore close the box by setting the pivot to zero, without knowing where the lid
        // rests.
        lid->GetTransform().SetParent(&lidPivot->GetTransform(), false);
        xpBox->_lid = &lidPivot->GetTransform();
        xpBox->_xpCount = count;
        page->_xpBox = xpBox;
    }
    page->_giftNameText = CreateTitle(t, "GiftName", "", 110.0f, kWhite, {0.5f, 0.5f},
                                      {0.0f, -140.0f}, {1000.0f, 150.0f});

    engine::RectTransform* down =
        engine::CreateUiElement(t, "Down", {0.5f, 0.5f}, {0.0f, -560.0f}, {900.0f, 500.0f});
    // One canvas group covers both the offer and the no-thanks, so Activate can fade them and hold
    // back their presses together.
    page->_parentDownGroup = down->GetSceneObject().AddComponent<engine::CanvasGroup>();
    engine::Button* get =
        engine::CreateButton(down->GetTransform(), "GetGift", "GET IT", {0.5f, 0.5f}, {0, 90},
                             {660.0f, 210.0f}, ButtonStyle(ButtonKind::Action, 84.0f));
    engine::Image* video = engine::CreateImage(get->GetTransform(), "Video", kWhite, {0.0f, 0.5f},
                                               {95.0f, 0.0f}, {80.0f, 80.0f});
    video->shape = engine::ImageShape::Play;
    video->raycastTarget = false;
    page->_rewardedButton = get;
    page->_noThanksButton =
        engine::CreateButton(down->GetTransform(), "NoThanks", "NO, THANKS", {0.5f, 0.5f},
                             {0, -120}, {520.0f, 130.0f}, ButtonStyle(ButtonKind::Calm, 56.0f));
    // The claim button stands outside the Down group, so it can be shown after the offer has been
    // taken away.
    engine::RectTransform* claimParent =
        engine::CreateUiElement(t, "ClaimParent", {0.5f, 0.5f}, {0.0f, -470.0f}, {700, 230});
    page->_parentClaimButton = &claimParent->GetTransform();
    page->_claimButton =
        engine::CreateButton(claimParent->GetTransform(), "Claim", "CLAIM", {0.5f, 0.5f}, {0, 0},
                             {660.0f, 210.0f}, ButtonStyle(ButtonKind::Go, 88.0f));

    // GET IT is a rewarded button of the gift's placement: it spins its loading mark while
    // no advertisement is ready and a press then asks for nothing, so the page never locks.
    auto* offer = get->GetSceneObject().AddComponent<RewardButton>();
    offer->SetButton(get);
    DressRewardButton(*offer, get->GetTransform());
    auto* block = down->GetSceneObject().AddComponent<RewardedBlock>();
    block->_rewaededLoadedParent = &get->GetSceneObject();
    block->_rewardedButton = offer;
    block->_noThanksButton = page->_noThanksButton;
    // The no-thanks gets a canvas group of its own besides the one on Down, so the block can
    // handle it apart from the offer.
    block->_noThanksCanvasGroup =
        page->_noThanksButton->GetSceneObject().AddComponent<engine::CanvasGroup>();
    page->_rewardedBlock = block;
    // Added here rather than in Activate, so repeated showings don't pile up listeners. The raw
    // page pointer is enough because the button sits below the page's own object.
    page->_claimButton->onClick.AddListener([page] { page->Finish(); });
    root->GetSceneObject().SetActive(false);
    return page;
}

// The sequence and the leave timer have callbacks that capture this, so they must not run once the
// page is gone.
void ClaimGiftPage::OnDestroy() {
    _rotatiorAnimation.Kill();
    _showSequence.Kill();
    _leaveTween.Kill();
}

// The button's object is active from the start of a showing while the block still holds it back,
// so its active state alone would answer true too early. Both have to agree.
bool ClaimGiftPage::IsNoThanksShown() const {
    return _noThanksButton && _noThanksButton->GetSceneObject().ActiveInHierarchy() &&
           _rewardedBlock && _rewardedBlock->IsNoThanksShown();
}

// Starts a showing; a null gift leaves the page as it was. The page keeps the raw pointer, so the
// gift must live until the showing is over. Calling again for another gift starts over.
void ClaimGiftPage::Activate(GiftData* giftData) {
    if (!giftData) return;
    engine::SceneObject* self = &GetSceneObject();
    // 1. The backdrop turns (real time: the page may open during a slow motion's end).
    _rotatiorAnimation.Kill();
    if (_rotator) {
        engine::Transform* rays = _rotator;
        rays->SetLocalRotation(glm::quat(1, 0, 0, 0));
        // The getter gives 0, so a turn runs from 0 to 360 degrees in 12 s, or 30 degrees a
        // second; after 3 s the rays stand at -90. Both ends are the same orientation and the ease
        // is linear, so the endless loop shows no seam.
        _rotatiorAnimation = engine::Tweens::Float([] { return 0.0f; },
                                                   [rays](float a) {
                                                       rays->SetLocalRotation(glm::angleAxis(
                                                           glm::radians(-a), glm::vec3(0, 0, 1)));
                                                   },
                                                   360.0f, kRaysTurn)
                                 .SetEase(engine::Ease::Linear)
                                 .SetLoops(-1)
                                 .SetUpdate(true)
                                 .SetLink(self);
    }
    // 2. The offer for the gift's placement, its no-thanks hidden until the show is over.
    _isClaimed = false;
    _isRewarded = false;
    // A timer left from an earlier XP gift would otherwise end this new showing, now that
    // _isClaimed is false again.
    _leaveTween.Kill();
    if (_rewardedBlock) {
        // The callbacks hold a Ref and ask it for the page when they run, because an advertisement
        // can end after the page has gone; a null answer means nothing is done.
        engine::Ref<ClaimGiftPage> page(this);
        _rewardedBlock->Init(
            giftData->AdRewardType,
            [page] {
                if (ClaimGiftPage* p = page.Get()) p->ClaimReward();
            },
            [page] {
                if (ClaimGiftPage* p = page.Get()) p->Finish();
            });
        _rewardedBlock->EnableRewarded();
        _rewardedBlock->HideNoThanks();
    }
    // ClaimReward switches this object off, so it has to come back for the next gift. When it
    // becomes visible is still up to the block.
    if (_noThanksButton) _noThanksButton->GetSceneObject().SetActive(true);
    // 3. Nothing on show yet.
    if (_parentClaimButton) _parentClaimButton->GetSceneObject().SetActive(false);
    // Switching the box off here and on again in step 4 is what makes its OnEnable close it.
    if (_xpBox) _xpBox->GetSceneObject().SetActive(false);
    _skinWeaponSelector.DisableAll();
    _skinHandSelector.DisableAll();
    // ClaimReward reads this when the reward arrives. In the choice below, a gift that is neither
    // a bow nor a hand falls through to the XP box, so a new kind of gift needs a branch of its
    // own.
    _oppeningGiftData = giftData;
    // 4. The gift itself.
    if (auto* bow = dynamic_cast<BowWithEffectData*>(giftData))
        _skinWeaponSelector.SelectSkin(bow->KillEffect);
    else if (auto* hand = dynamic_cast<HandGiftData*>(giftData))
        _skinHandSelector.SelectSkin(hand->HandType);
    else if (_xpBox)
        _xpBox->GetSceneObject().SetActive(true);
    // 5. The page and the gift's name.
    GetSceneObject().SetActive(true);
    if (_giftNameText) _giftNameText->text = Upper(giftData->NameInUI);
    // 6. Everything pops in, one after the other; then the no-thanks.
    _showSequence.Kill();
    engine::Sequence show = engine::Tweens::Sequence();
    // Shrinks the element at once, so it stays unseen until its turn, and appends its growth to
    // the sequence. Title, name and visual end at 0.5, 1.0 and 1.75 s, and the offer's fade at
    // 2.25 s; a missing element takes up no time.
    const auto pop = [&](engine::Transform* t, float duration) {
        if (!t) return;
        engine::Tweens::Kill(t);
        t->SetLocalScale(glm::vec3(0.0f));
        show.Append(engine::Tweens::Scale(*t, 1.0f, duration).SetEase(engine::Ease::OutBack));
    };
    pop(_titleText ? &_titleText->GetTransform() : nullptr, 0.5f);
    pop(_giftNameText ? &_giftNameText->GetTransform() : nullptr, 0.5f);
    pop(_giftVisualParent, 0.75f);
    if (engine::CanvasGroup* down = _parentDownGroup) {
        // The offer takes presses once it has faded in.
        down->alpha = 0.0f;
        down->interactable = false;
        show.Append(engine::Tweens::Float([down] { return down->alpha; },
                                          [down](float a) { down->alpha = a; }, 1.0f, 0.5f)
                        .SetEase(engine::Ease::OutBack));
    }
    engine::CanvasGroup* down = _parentDownGroup;
    // Then the offer takes presses, and the no-thanks follows after the usual delay.
    RewardedBlock* block = _rewardedBlock;
    // The reward flag is read when the callback runs, not when the sequence is built, so a gift
    // already granted by then doesn't bring the no-thanks back.
    show.AppendCallback([this, down, block] {
        if (down) down->interactable = true;
        if (block && !_isRewarded) block->BeginShowNoThanks(false);
    });
    // Runs in real time like the rays, and is stored so that the next Activate or OnDestroy can
    // stop it.
    show.SetUpdate(true).SetLink(self);
    _showSequence = show;
}

void ClaimGiftPage::ClaimReward() {
    GiftData* gift = _oppeningGiftData;
    if (!gift || _isRewarded) return;
    // Set before the gift is touched, so a repeated call, even one made from inside SetOpen, stops
    // at the check above.
    _isRewarded = true;
    // 1. Whatever condition the grant carried, this road is an advertisement watched.
    gift->SetOpen(ChangeCondition::ad_watch);
    // Decides the rest of the method: a skin is equipped and waits for the claim button, an XP
    // gift plays the box and starts the timer. The static_cast further down relies on this check.
    const bool isXp = dynamic_cast<XpGiftData*>(gift) != nullptr;
    if (!isXp) {
        // 2. A won skin is worn at once: the selection is stored and the hands or bow change.
        gift->Equip();
    } else {
        // 3. The box opens on a still backdrop and the page leaves by itself.
        _rotatiorAnimation.Pause();
        if (_rotator) _rotator->SetLocalRotation(glm::quat(1, 0, 0, 0));
        if (_xpBox) {
            _xpBox->PlayAnimation();
            _xpBox->SetValue(static_cast<XpGiftData*>(gift)->Xp);
        }
        // The lid's flight takes 0.45 s of these 2.5, so the open box can be read for about 2 s.
        // The handle is kept so that Finish and Activate can cancel the call.
        _leaveTween = engine::Tweens::DelayedCall(kXpLeaveDelay, [this] {
                          Finish();
                      }).SetLink(&GetSceneObject());
    }
    // 4. The offer goes; a skin is left with the claim button.
    if (_rewardedBlock) {
        _rewardedBlock->DisableAll();
        _rewardedBlock->HideNoThanks();
    }
    if (_noThanksButton) _noThanksButton->GetSceneObject().SetActive(false);
    // A skin has no timer, so this button is its way out; an XP gift leaves by the timer and keeps
    // the button hidden.
    if (_parentClaimButton) _parentClaimButton->GetSceneObject().SetActive(!isXp);
}

void ClaimGiftPage::Finish() {
    // Once per showing: a second press or the XP box's timer must not skip a level.
    if (_isClaimed) return;
    // Set before OnClaim is raised, so a listener that leads back here can't raise it twice. The
    // page doesn't hide itself; that is left to the listeners.
    _isClaimed = true;
    _leaveTween.Kill();
    OnClaim.Invoke();
}

}  // namespace fletch
