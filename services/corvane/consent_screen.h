#pragma once
// The consent page the launcher shows: why we ask, accept and decline, and the links to the
// privacy policy and the terms of service (opened with the system's browser). Its answer is
// m_currentConsent, which leaves `none` when the player presses a button.

#include "engine/core/object.h"
#include "services/corvane/anonymous_records.h"

#include <string>

namespace engine {
class Button;
}

namespace fletch {

class ConsentScreen : public engine::Behaviour {
public:
    ConsentValue m_currentConsent = ConsentValue::none;
    std::string privacyPolicyLink;
    std::string termsOfServiceLink;

    engine::Button* _acceptButton = nullptr;
    engine::Button* _declineButton = nullptr;
    engine::Button* _privacyButton = nullptr;
    engine::Button* _termsButton = nullptr;

    void Accept() { m_currentConsent = ConsentValue::accepted; }
    void Decline() { m_currentConsent = ConsentValue::declined; }
    void OpenPrivacyPolicy() const;
    void OpenTermsOfService() const;

protected:
    void OnDestroy() override;

private:
    friend void BuildConsentScreen(engine::SceneObject& root);
    engine::SceneObject* _canvas = nullptr;
};

// The page's template: its canvas is a root of its own, over everything.
void BuildConsentScreen(engine::SceneObject& root);

class CorvanePrivatePolicy {
public:
    static void OpenPrivatePolicyLink();
};

}  // namespace fletch
