/*
 * Simulates an ad network with timers and random draws, and shows its advertisements on canvases
 * of its own. Initialize starts a load for each of three units; Update runs their timers, and a
 * finished load becomes ready or waits to retry. A show request passes DrawDisplayFailure and then
 * OpenPage, after which UpdatePage counts down until the close button appears and a reward is
 * earned. Close hides the page and starts the next load. Results leave as CorvaneCallbacks events,
 * raised after the state they describe is set, and _showing limits the network to one full-screen
 * advertisement at a time.
 */
#include "services/advertising/local_ad_network.h"

#include "core/settings/service_instance.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"
#include "services/advertising/ad_network_settings.h"
#include "services/corvane/corvane_callbacks.h"

#include <fmt/format.h>

#include <cmath>

namespace fletch {
namespace {

constexpr int kPageSortOrder = 900;    // over every page of the game
constexpr int kBannerSortOrder = 800;  // over the game, under an advertisement
constexpr int kDebugSortOrder = 950;   // over an advertisement
// Counted down in Update, so with 1 the next Update after Close reports the late reward.
constexpr int kLateRewardFrames = 1;   // frames after the hidden event

// Converts hue, saturation and value to an opaque colour; the hue wraps, so 1.04 equals 0.04. For
// (0.08, 0.55, 0.95), c is 0.5225, x about 0.251 and m 0.4275; the first sector applies and gives
// roughly (0.95, 0.68, 0.43).
glm::vec4 Hue(float h, float s, float v) {
    h = h - std::floor(h);
    const float c = v * s;
    const float x = c * (1.0f - std::fabs(std::fmod(h * 6.0f, 2.0f) - 1.0f));
    const float m = v - c;
    glm::vec3 rgb;
    // The remainder matters for a tiny negative hue: wrapping it can round to exactly 1, and
    // sector 6 must then count as sector 0.
    switch (static_cast<int>(h * 6.0f) % 6) {
        case 0:
            rgb = {c, x, 0};
            break;
        case 1:
            rgb = {x, c, 0};
            break;
        case 2:
            rgb = {0, c, x};
            break;
        case 3:
            rgb = {0, x, c};
            break;
        case 4:
            rgb = {x, 0, c};
            break;
        default:
            rgb = {c, 0, x};
            break;
    }
    return {rgb.r + m, rgb.g + m, rgb.b + m, 1.0f};
}

// A static object, because Settings() hands out a reference that has to stay valid after the call.
const AdNetworkSettings& Defaults() {
    static const AdNetworkSettings d;
    return d;
}

AdInfo Info(const std::string& unit, std::string placement = {}) {
    return AdInfo{unit, "local", std::move(placement), 0.0};
}

}  // namespace

engine::Ref<LocalAdNetwork> LocalAdNetwork::_instance;
std::function<std::vector<AdCreative>()> LocalAdNetwork::_creatives;

std::string_view AdUnitStateName(AdUnitState s) {
    switch (s) {
        case AdUnitState::Idle:
            return "idle";
        case AdUnitState::Loading:
            return "loading";
        case AdUnitState::Ready:
            return "ready";
        case AdUnitState::Showing:
            return "showing";
        case AdUnitState::WaitingRetry:
            return "waiting to retry";
    }
    return "?";
}

void LocalAdNetwork::SetCreatives(std::function<std::vector<AdCreative>()> provider) {
    _creatives = std::move(provider);
}

// An override wins over the loaded asset, and the built-in defaults serve when there is neither.
// Callers ask anew at each step, so a changed value takes effect at the next load, draw or page.
const AdNetworkSettings& LocalAdNetwork::Settings() const {
    if (_override) return *_override;
    const AdNetworkSettings* s = fletch::Settings::GetSettingsObject<AdNetworkSettings>();
    return s ? *s : Defaults();
}

std::string LocalAdNetwork::UnitId(AdFormat f) const {
    const AdNetworkSettings& s = Settings();
    switch (f) {
        case AdFormat::Interstitial:
            return s.interstitial.adUnitId;
        case AdFormat::Rewarded:
            return s.rewarded.adUnitId;
        case AdFormat::Banner:
            return s.banner.adUnitId;
    }
    return {};
}

void LocalAdNetwork::Awake() {
    if (!ClaimServiceInstance(_instance, this)) return;
    // The order is fixed: the show methods index the units by number, and DebuggerText pairs the
    // same indices with its titles.
    _units[0].format = AdFormat::Interstitial;
    _units[1].format = AdFormat::Rewarded;
    _units[2].format = AdFormat::Banner;
    // One generator serves fills, display failures, creatives and late rewards. The same seed and
    // salt repeat a run as long as the draws come in the same order, so an added draw shifts all
    // later ones.
    _random.Seed(GetEngine().Config().seed * 0x9E3779B97F4A7C15ull +
                 static_cast<uint64_t>(Settings().seedSalt));
    // Reached by the claiming instance alone, so a duplicate creates no second set of canvases.
    BuildPage();
}

void LocalAdNetwork::OnDestroy() {
    ReleaseServiceInstance(_instance, this);
    engine::Engine& e = GetEngine();
    // The canvases survive scene changes, so they have to be destroyed together with the network.
    // A duplicate that left Awake early has built none.
    for (engine::SceneObject* o : {_page, _banner, _debugger})
        if (o) e.Destroy(o);
}

void LocalAdNetwork::Initialize() {
    // Repeated calls must not restart loads that are under way or discard an advertisement that is
    // ready.
    if (_initialized) return;
    _initialized = true;
    for (Unit& u : _units) StartLoad(u);
}

// Serves the first load, the retry after a failure and the replacement of a used advertisement.
void LocalAdNetwork::StartLoad(Unit& u) {
    const AdNetworkSettings& s = Settings();
    const AdNetworkSettings::Format& f = u.format == AdFormat::Interstitial ? s.interstitial
                                         : u.format == AdFormat::Rewarded   ? s.rewarded
                                                                            : s.banner;
    u.state = AdUnitState::Loading;
    u.timer = f.loadSeconds;
    // With a load time of 0 the result event fires inside this call, even within Initialize, so
    // listeners have to be subscribed by then.
    if (u.timer <= 0.0f) FinishLoad(u);
}

void LocalAdNetwork::FinishLoad(Unit& u) {
    const AdNetworkSettings& s = Settings();
    const AdNetworkSettings::Format& f = u.format == AdFormat::Interstitial ? s.interstitial
                                         : u.format == AdFormat::Rewarded   ? s.rewarded
                                                                            : s.banner;
    const std::string id = UnitId(u.format);
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    // With a fill chance of 0.9, a draw of 0.85 fills the load and 0.95 fails it.
    if (_random.Value() < f.fillChance) {
        // Set before the event, so a handler that asks for the advertisement at once finds it
        // ready.
        u.state = AdUnitState::Ready;
        ++u.loaded;
        switch (u.format) {
            case AdFormat::Interstitial:
                hub.OnInterstitialLoaded.Invoke(id, Info(id));
                break;
            case AdFormat::Rewarded:
                hub.OnRewardedLoaded.Invoke(id, Info(id));
                break;
            case AdFormat::Banner:
                hub.OnBannerLoaded.Invoke(id, Info(id));
                // Serves a ShowBanner call that came before the load was done. If a handler of the
                // event has already shown the banner, the repeat changes nothing.
                if (_bannerWanted) ShowBanner();
                break;
        }
        return;
    }
    u.state = AdUnitState::WaitingRetry;
    // The same timer now measures the wait; when it runs out, Update calls StartLoad again.
    u.timer = f.retrySeconds;
    ++u.failed;
    const AdError error{AdError::kNoFill, "no fill"};
    switch (u.format) {
        case AdFormat::Interstitial:
            hub.OnInterstitialLoadFailed.Invoke(id, error);
            break;
        case AdFormat::Rewarded:
            hub.OnRewardedLoadFailed.Invoke(id, error);
            break;
        case AdFormat::Banner:
            // The wish in _bannerWanted is kept, so a later successful load can still bring the
            // banner up.
            _bannerShown = false;
            if (_banner) _banner->SetActive(false);
            hub.OnBannerLoadFailed.Invoke(id, error);
            break;
    }
}

// Returns true when nothing may be shown, with the failure event already raised; the caller must
// then stop. False means the unit is ready and still untouched, and the caller opens the page.
bool LocalAdNetwork::DrawDisplayFailure(Unit& u, AdRewardType placement) {
    const std::string id = UnitId(u.format);
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    // An open page of either full-screen format blocks both, since they share one page.
    const bool ready = u.state == AdUnitState::Ready && !_showing;
    // The draw is made just for a ready unit, so refused requests do not disturb the random
    // sequence.
    const bool fails = ready && _random.Value() < Settings().displayFailChance;
    if (ready && !fails) return false;
    const AdInfo info =
        Info(id, u.format == AdFormat::Rewarded ? std::string(AdRewardTypeName(placement))
                                                : std::string());
    const AdError error = ready
                              ? AdError{AdError::kDisplayFailed, "the advertisement failed to show"}
                              : AdError{AdError::kNotReady, "no advertisement is ready"};
    // Started before the event, so handlers see the new load and not the spent advertisement. In
    // the not-ready case the unit is left alone, and its load, wait or showing carries on.
    if (fails) StartLoad(u);  // the spent one is replaced
    if (u.format == AdFormat::Interstitial)
        hub.OnInterstitialDisplayFailed.Invoke(id, info, error);
    else
        hub.OnRewardedDisplayFailed.Invoke(id, info, error);
    return true;
}

void LocalAdNetwork::ShowInterstitial() {
    Unit& u = _units[0];
    if (DrawDisplayFailure(u, AdRewardType::other)) return;
    // The page is up before the displayed event goes out, so handlers that pause the game act on
    // an open advertisement.
    OpenPage(u, AdRewardType::other);
    const std::string id = UnitId(u.format);
    CorvaneCallbacks::Instance().OnInterstitialDisplayed.Invoke(id, Info(id));
}

void LocalAdNetwork::ShowRewarded(AdRewardType placement) {
    Unit& u = _units[1];
    if (DrawDisplayFailure(u, placement)) return;
    OpenPage(u, placement);
    // Drawn after OpenPage has picked the creative. That is early enough: with a length above 0,
    // the UpdatePage(0) inside OpenPage cannot earn the reward yet.
    _lateReward = _random.Value() < Settings().lateRewardChance;
    const std::string id = UnitId(u.format);
    CorvaneCallbacks::Instance().OnRewardedDisplayed.Invoke(
        id, Info(id, std::string(AdRewardTypeName(placement))));
}

void LocalAdNetwork::ShowBanner() {
    // Remembered even when no banner is loaded; FinishLoad shows it later. A loaded banner stays
    // Ready while on screen, so it can be hidden and shown again without a new load.
    _bannerWanted = true;
    if (_units[2].state != AdUnitState::Ready) return;
    _bannerShown = true;
    if (_banner) _banner->SetActive(true);
}

void LocalAdNetwork::HideBanner() {
    // Withdraws the wish too, or the next successful load would bring the banner back.
    _bannerWanted = false;
    _bannerShown = false;
    if (_banner) _banner->SetActive(false);
}

AdCreative LocalAdNetwork::PickCreative() {
    std::vector<AdCreative> cards;
    if (_creatives) cards = _creatives();
    // The list must not be empty, because the index below is drawn from its size.
    if (cards.empty()) cards.push_back({"FLETCH", "ONE SHOT. NO ALARMS.", 0.08f});
    return cards[static_cast<size_t>(_random.Range(0, static_cast<int>(cards.size())))];
}

// Resets everything that belongs to one showing before the page becomes visible, so nothing of the
// previous advertisement carries over.
void LocalAdNetwork::OpenPage(Unit& u, AdRewardType placement) {
    const AdNetworkSettings& s = Settings();
    u.state = AdUnitState::Showing;
    ++u.shown;
    _showing = &u;
    _placement = placement;
    _elapsed = 0.0f;
    _earned = false;
    _rewardReported = false;
    // Fixed for the whole showing: by default 5 seconds for a rewarded advertisement and 3 for an
    // interstitial.
    _closeAfter = u.format == AdFormat::Rewarded ? s.rewardedLength : s.interstitialCloseAfter;
    _creative = PickCreative();
    if (_cardTitle) _cardTitle->text = _creative.title;
    if (_cardSubtitle) _cardSubtitle->text = _creative.subtitle;
    if (_card) {
        _card->color = Hue(_creative.hue, 0.55f, 0.95f);
        _card->gradientColor = Hue(_creative.hue + 0.04f, 0.8f, 0.6f);
    }
    if (_pageTag)
        _pageTag->text = u.format == AdFormat::Rewarded ? "AD  -  WATCH TO GET YOUR REWARD" : "AD";
    // Close hides the page but leaves the button's own flag on. Unless it is cleared here,
    // UpdatePage would take the countdown as finished and skip the reward.
    if (_close) _close->GetSceneObject().SetActive(false);
    // Fills in the countdown before the page appears, so the text of the last showing is not seen.
    UpdatePage(0.0f);
    if (_page) _page->SetActive(true);
}

bool LocalAdNetwork::IsCloseShown() const {
    // ActiveSelf is the button's own flag and stays true after the page is hidden, hence the test
    // of _showing.
    return _showing && _close && _close->GetSceneObject().ActiveSelf();
}

void LocalAdNetwork::UpdatePage(float dt) {
    if (!_showing) return;
    _elapsed += dt;
    const float left = std::max(0.0f, _closeAfter - _elapsed);
    // Read up front, so the code after the reward event does not need _showing, which a handler
    // could clear by closing the page.
    const bool rewarded = _showing->format == AdFormat::Rewarded;
    // The hidden button doubles as a latch: this block runs once per showing, in the first update
    // with no time left.
    if (left <= 0.0f && _close && !_close->GetSceneObject().ActiveSelf()) {
        _close->GetSceneObject().SetActive(true);
        if (rewarded && !_earned) {
            _earned = true;
            // A late reward is earned here but not reported; Close sees the difference between the
            // two flags and schedules it.
            if (!_lateReward) {
                _rewardReported = true;
                const std::string id = UnitId(AdFormat::Rewarded);
                const std::string name(AdRewardTypeName(_placement));
                CorvaneCallbacks::Instance().OnRewardedReceivedReward.Invoke(
                    id, AdReward{"reward", 1, _placement}, Info(id, name));
            }
        }
    }
    if (_countdown) {
        // Rounded up, so 2.7 seconds left reads "REWARD IN 3" and the number does not reach 0
        // before the time is up. At the end an interstitial shows no text.
        const int seconds = static_cast<int>(std::ceil(left));
        _countdown->text = left <= 0.0f ? (rewarded ? "REWARD EARNED!" : "")
                           : rewarded   ? fmt::format("REWARD IN {}", seconds)
                                        : fmt::format("{}", seconds);
    }
}

void LocalAdNetwork::Close() {
    if (!IsCloseShown()) return;  // the button is not there yet
    Unit& u = *_showing;
    // The page is released and the next load started before the hidden event, so a handler that
    // looks at the network finds the old advertisement gone.
    _showing = nullptr;
    if (_page) _page->SetActive(false);
    const std::string id = UnitId(u.format);
    StartLoad(u);  // the next one
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    if (u.format == AdFormat::Interstitial) {
        hub.OnInterstitialHidden.Invoke(id, Info(id));
        return;
    }
    hub.OnRewardedHidden.Invoke(id, Info(id, std::string(AdRewardTypeName(_placement))));
    // Queued after the hidden event, on which AdvertisingManager drops its callback, so this
    // reward pays nothing there. The placement is copied because a new page may overwrite
    // _placement before the report.
    if (_earned && !_rewardReported) {
        _pendingLateReward = kLateRewardFrames;
        _pendingPlacement = _placement;
    }
}

void LocalAdNetwork::Update() {
    // Unscaled time, because the game's own time stands still while an advertisement is open.
    const float dt = engine::Time::UnscaledDeltaTime();
    // The first test keeps the counter from going below zero when nothing is pending.
    if (_pendingLateReward > 0 && --_pendingLateReward == 0) {
        const std::string id = UnitId(AdFormat::Rewarded);
        const std::string name(AdRewardTypeName(_pendingPlacement));
        CorvaneCallbacks::Instance().OnRewardedReceivedReward.Invoke(
            id, AdReward{"reward", 1, _pendingPlacement}, Info(id, name));
    }
    for (Unit& u : _units) {
        if (u.state != AdUnitState::Loading && u.state != AdUnitState::WaitingRetry) continue;
        // A unit takes one step per frame and any overshoot is dropped. With the defaults, a
        // rewarded unit that fails its load at 3 seconds waits 5 and loads for 3 more, so its next
        // draw comes at about 11.
        u.timer -= dt;
        if (u.timer > 0.0f) continue;
        if (u.state == AdUnitState::Loading)
            FinishLoad(u);
        else
            StartLoad(u);
    }
    UpdatePage(dt);
    // The text is rebuilt each frame, but just while the panel is open.
    if (_debugger && _debugger->ActiveSelf() && _debuggerText) _debuggerText->text = DebuggerText();
}

std::string LocalAdNetwork::DebuggerText() const {
    std::string out =
        fmt::format("LOCAL AD NETWORK ({})\n\n", _initialized ? "started" : "not started");
    const char* names[] = {"INTERSTITIAL", "REWARDED", "BANNER"};
    for (int i = 0; i < 3; ++i) {
        const Unit& u = _units[i];
        out += fmt::format("{}  {}\n{}\nloaded {}, no fill {}, shown {}\n\n", names[i],
                           UnitId(u.format), AdUnitStateName(u.state), u.loaded, u.failed, u.shown);
    }
    out += fmt::format("banner {}", _bannerShown ? "on screen" : "hidden");
    return out;
}

void LocalAdNetwork::ShowMediationDebugger() {
    if (_debugger) {
        _debugger->SetActive(true);
        // Filled at once, so the panel does not open with old text until the next Update.
        if (_debuggerText) _debuggerText->text = DebuggerText();
    }
}

// Builds the three canvases once and leaves them all hidden; later code just switches them on and
// off and changes texts and colours.
void LocalAdNetwork::BuildPage() {
    engine::Engine& e = GetEngine();
    engine::BuildScope scope(e);
    const glm::vec4 white{1, 1, 1, 1};

    // The advertisement: full screen, over everything, taking every press.
    engine::Canvas* canvas = engine::CreateCanvas(e, "AdCanvas", kPageSortOrder);
    e.DontDestroyOnLoad(&canvas->GetSceneObject());
    _page = &canvas->GetSceneObject();
    engine::Transform& root = canvas->GetTransform();
    engine::RectTransform* full = engine::CreateStretched(root, "Ad");
    engine::Image* back = full->GetSceneObject().AddComponent<engine::Image>();
    back->color = {0.03f, 0.03f, 0.06f, 0.97f};
    engine::Transform& t = full->GetTransform();
    engine::RectTransform* tag =
        engine::CreateUiElement(t, "Tag", {0.5f, 1.0f}, {0.0f, -90.0f}, {1000.0f, 80.0f});
    _pageTag = engine::CreateText(tag->GetTransform(), "Text", "AD", 44.0f, {1, 1, 1, 0.7f},
                                  engine::TextAnchor::MiddleCenter, true);
    // The colour is a placeholder: OpenPage recolours the card and fills its empty texts for each
    // creative.
    _card = engine::CreateImage(t, "Card", Hue(0.6f, 0.55f, 0.95f), {0.5f, 0.5f}, {0.0f, 80.0f},
                                {860.0f, 1100.0f});
    _card->cornerRadius = 60.0f;
    _card->gradient = true;
    _card->outlineColor = white;
    _card->outlineWidth = 10.0f;
    engine::Transform& ct = _card->GetTransform();
    engine::Image* star = engine::CreateImage(ct, "Icon", {1.0f, 0.85f, 0.2f, 1.0f}, {0.5f, 0.5f},
                                              {0.0f, 200.0f}, {380.0f, 380.0f});
    star->shape = engine::ImageShape::Star;
    star->outlineColor = {0.1f, 0.1f, 0.2f, 0.9f};
    star->outlineWidth = 8.0f;
    star->raycastTarget = false;
    engine::RectTransform* title =
        engine::CreateUiElement(ct, "Title", {0.5f, 0.5f}, {0.0f, -110.0f}, {800.0f, 150.0f});
    _cardTitle = engine::CreateText(title->GetTransform(), "Text", "", 100.0f, white,
                                    engine::TextAnchor::MiddleCenter, true);
    _cardTitle->outlineColor = {0.05f, 0.05f, 0.15f, 0.9f};
    _cardTitle->outlineWidth = 6.0f;
    engine::RectTransform* sub =
        engine::CreateUiElement(ct, "Subtitle", {0.5f, 0.5f}, {0.0f, -250.0f}, {780.0f, 160.0f});
    _cardSubtitle = engine::CreateText(sub->GetTransform(), "Text", "", 54.0f, white,
                                       engine::TextAnchor::MiddleCenter, true);
    engine::RectTransform* count =
        engine::CreateUiElement(t, "Countdown", {0.5f, 0.0f}, {0.0f, 170.0f}, {900.0f, 140.0f});
    _countdown = engine::CreateText(count->GetTransform(), "Text", "", 80.0f, white,
                                    engine::TextAnchor::MiddleCenter, true);
    engine::UiButtonStyle closeStyle;
    closeStyle.color = {0.95f, 0.95f, 0.97f, 1.0f};
    closeStyle.gradientColor = {0.8f, 0.82f, 0.9f, 1.0f};
    closeStyle.cornerRadius = 70.0f;
    closeStyle.withIcon = true;
    closeStyle.icon = engine::ImageShape::Cross;
    closeStyle.iconColor = {0.15f, 0.15f, 0.25f, 1.0f};
    closeStyle.iconSize = 70.0f;
    _close = engine::CreateButton(t, "Close", "", {1.0f, 1.0f}, {-110.0f, -200.0f},
                                  {140.0f, 140.0f}, closeStyle);
    _close->onClick.AddListener([this] { Close(); });
    // The button and the page are switched separately, since the button appears later than the
    // page it sits on.
    _close->GetSceneObject().SetActive(false);
    _page->SetActive(false);

    // The banner: a strip at the bottom of the screen.
    engine::Canvas* bannerCanvas = engine::CreateCanvas(e, "AdBannerCanvas", kBannerSortOrder);
    e.DontDestroyOnLoad(&bannerCanvas->GetSceneObject());
    _banner = &bannerCanvas->GetSceneObject();
    // Read once while building, so a later change of the setting does not resize the strip.
    const float h = Settings().bannerHeight;
    engine::RectTransform* strip = engine::CreateUiElement(
        bannerCanvas->GetTransform(), "Banner", {0.5f, 0.0f}, {0.0f, h * 0.5f}, {1080.0f, h});
    // Replaces the point anchor by the whole bottom edge. The width of 0 below then means no
    // difference from the parent's width, so the strip spans any screen and the 1080 above no
    // longer counts.
    strip->SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    strip->sizeDelta = {0.0f, h};
    engine::Image* stripImage = strip->GetSceneObject().AddComponent<engine::Image>();
    stripImage->color = {0.12f, 0.13f, 0.22f, 0.96f};
    _bannerText =
        engine::CreateText(strip->GetTransform(), "Text", "AD  |  FLETCH: NEW BOWS EVERY WEEK",
                           44.0f, white, engine::TextAnchor::MiddleCenter, true);
    _banner->SetActive(false);

    // The mediation debugger: a panel with every unit's state.
    engine::Canvas* debugCanvas = engine::CreateCanvas(e, "AdDebuggerCanvas", kDebugSortOrder);
    e.DontDestroyOnLoad(&debugCanvas->GetSceneObject());
    _debugger = &debugCanvas->GetSceneObject();
    engine::Image* panel =
        engine::CreateImage(debugCanvas->GetTransform(), "Debugger", {0.05f, 0.06f, 0.1f, 0.95f},
                            {0.5f, 0.5f}, {0.0f, 0.0f}, {960.0f, 1300.0f});
    panel->cornerRadius = 40.0f;
    engine::RectTransform* text = engine::CreateUiElement(
        panel->GetTransform(), "Text", {0.5f, 0.5f}, {0.0f, 80.0f}, {880.0f, 1050.0f});
    _debuggerText = engine::CreateText(text->GetTransform(), "Text", "", 44.0f, white,
                                       engine::TextAnchor::UpperLeft, true);
    engine::Button* done = engine::CreateButton(panel->GetTransform(), "Close", "CLOSE",
                                                {0.5f, 0.0f}, {0.0f, 110.0f}, {500.0f, 150.0f});
    // The callback needs just this object, which also holds the button, so the pointer is valid
    // whenever the button can be pressed.
    engine::SceneObject* debugger = _debugger;
    done->onClick.AddListener([debugger] { debugger->SetActive(false); });
    _debugger->SetActive(false);
}

}  // namespace fletch
