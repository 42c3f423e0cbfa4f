/*
 * Builds the consent page and reacts to its four buttons. BuildConsentScreen copies the links from
 * the settings into a ConsentScreen on the given root, lays the page out on a separate canvas and
 * connects the buttons to the component. Accept and Decline only set m_currentConsent; nothing
 * here stores the answer or closes the page, so whoever shows it has to read that field and
 * destroy the root. Destroying the component then takes the canvas with it.
 */
#include "services/corvane/consent_screen.h"

#include "engine/core/engine.h"
#include "engine/net/url_opener.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"
#include "services/corvane/corvane_settings.h"

namespace fletch {
namespace {
constexpr int kSortOrder = 960;  // over every page and advertisement
}

void ConsentScreen::OpenPrivacyPolicy() const {
    engine::UrlOpener::Open(privacyPolicyLink);
}
void ConsentScreen::OpenTermsOfService() const {
    engine::UrlOpener::Open(termsOfServiceLink);
}

// The canvas is not a child of this object, so it would stay on screen, still covering the game,
// if it were not destroyed here.
void ConsentScreen::OnDestroy() {
    if (_canvas) GetEngine().Destroy(_canvas);
}

void CorvanePrivatePolicy::OpenPrivatePolicyLink() {
    // Resolves the settings at the time of the call, so it works without a consent page; the page
    // itself uses the links it copied when it was built.
    engine::UrlOpener::Open(CorvaneSettings::Resolve().general->m_privacyPolicyLink);
}

void BuildConsentScreen(engine::SceneObject& root) {
    engine::Engine& e = root.GetEngine();
    const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
    auto* screen = root.AddComponent<ConsentScreen>();
    screen->privacyPolicyLink = s.general->m_privacyPolicyLink;
    screen->termsOfServiceLink = s.general->m_termsOfServiceLink;

    engine::Canvas* canvas = engine::CreateCanvas(e, "ConsentCanvas", kSortOrder);
    screen->_canvas = &canvas->GetSceneObject();
    // Keeps the page up while scenes change. From here on it is the component's OnDestroy that
    // ends it.
    e.DontDestroyOnLoad(screen->_canvas);
    engine::RectTransform* page = engine::CreateStretched(canvas->GetTransform(), "Consent");
    engine::Image* dim = page->GetSceneObject().AddComponent<engine::Image>();
    dim->color = {0.04f, 0.05f, 0.12f, 0.9f};  // takes every press: nothing under it plays
    const glm::vec4 ink{0.13f, 0.15f, 0.26f, 1.0f};
    engine::Image* panel = engine::CreateImage(page->GetTransform(), "Panel", {1, 1, 1, 1},
                                               {0.5f, 0.5f}, {0.0f, 0.0f}, {940.0f, 1380.0f});
    panel->cornerRadius = 56.0f;
    panel->gradient = true;
    panel->gradientColor = {0.90f, 0.92f, 0.98f, 1.0f};
    panel->shadowColor = {0, 0, 0, 0.35f};
    // Everything below hangs on the panel. Title and body are anchored to its top edge, so their
    // negative offsets lead downwards; accept and decline are anchored to its bottom edge with
    // positive offsets; the links are placed from its middle. A change of panel height therefore
    // shifts these groups against each other.
    engine::Transform& t = panel->GetTransform();
    engine::RectTransform* title =
        engine::CreateUiElement(t, "Title", {0.5f, 1.0f}, {0.0f, -130.0f}, {820.0f, 140.0f});
    engine::CreateText(title->GetTransform(), "Text", "YOUR PRIVACY", 96.0f, ink,
                       engine::TextAnchor::MiddleCenter, true);
    engine::RectTransform* body =
        engine::CreateUiElement(t, "Body", {0.5f, 1.0f}, {0.0f, -480.0f}, {820.0f, 520.0f});
    engine::Text* text = engine::CreateText(
        body->GetTransform(), "Text",
        "We would like to keep anonymous\nrecords of how you play (levels,\nrewards, "
        "advertisements seen)\nto make the game better.\n\nYou can play either way.",
        50.0f, ink, engine::TextAnchor::MiddleCenter, false);
    text->lineSpacing = 1.15f;

    // Fill, gradient and both shadows get alpha 0, which leaves just the blue label: a button that
    // looks like a text link.
    engine::UiButtonStyle link;
    link.color = {0, 0, 0, 0};
    link.gradientColor = {0, 0, 0, 0};
    link.shadowColor = {0, 0, 0, 0};
    link.labelColor = {0.16f, 0.38f, 0.86f, 1.0f};
    link.labelShadowColor = {0, 0, 0, 0};
    link.labelSize = 50.0f;
    screen->_privacyButton =
        engine::CreateButton(t, "PrivacyPolicy", "PRIVACY POLICY", {0.5f, 0.5f}, {-210.0f, -150.0f},
                             {400.0f, 100.0f}, link);
    screen->_termsButton =
        engine::CreateButton(t, "TermsOfService", "TERMS OF SERVICE", {0.5f, 0.5f},
                             {210.0f, -150.0f}, {420.0f, 100.0f}, link);
    engine::UiButtonStyle accept;
    accept.color = {0.40f, 0.85f, 0.30f, 1.0f};
    accept.gradientColor = {0.18f, 0.62f, 0.20f, 1.0f};
    accept.labelSize = 72.0f;
    screen->_acceptButton = engine::CreateButton(t, "Accept", "ACCEPT", {0.5f, 0.0f},
                                                 {0.0f, 330.0f}, {700.0f, 180.0f}, accept);
    engine::UiButtonStyle decline;
    decline.color = {0.78f, 0.80f, 0.88f, 1.0f};
    decline.gradientColor = {0.62f, 0.65f, 0.75f, 1.0f};
    decline.labelColor = ink;
    // The label is dark here, so its shadow is switched off.
    decline.labelShadowColor = {0, 0, 0, 0};
    decline.labelSize = 60.0f;
    screen->_declineButton = engine::CreateButton(t, "Decline", "DECLINE", {0.5f, 0.0f},
                                                  {0.0f, 130.0f}, {560.0f, 140.0f}, decline);
    // The listeners belong to buttons on the canvas, whose lifetime is separate from the
    // component's. They hold a Ref and test it on each press instead of keeping a raw pointer, so
    // a press after the component is gone does nothing.
    engine::Ref<ConsentScreen> ref = screen;
    screen->_acceptButton->onClick.AddListener([ref] {
        if (ConsentScreen* c = ref.Get()) c->Accept();
    });
    screen->_declineButton->onClick.AddListener([ref] {
        if (ConsentScreen* c = ref.Get()) c->Decline();
    });
    screen->_privacyButton->onClick.AddListener([ref] {
        if (ConsentScreen* c = ref.Get()) c->OpenPrivacyPolicy();
    });
    screen->_termsButton->onClick.AddListener([ref] {
        if (ConsentScreen* c = ref.Get()) c->OpenTermsOfService();
    });
}

}  // namespace fletch
