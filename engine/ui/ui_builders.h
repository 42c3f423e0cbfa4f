#pragma once
// Shortcuts for building pages in code with the game's look: big rounded buttons with a soft
// shadow and bold labels. Everything they make can be changed afterwards.

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace engine {

class Engine;

struct UiButtonStyle {
    glm::vec4 color{1.0f, 0.66f, 0.12f, 1.0f};           // top of the face
    glm::vec4 gradientColor{0.95f, 0.45f, 0.05f, 1.0f};  // bottom of the face
    float cornerRadius = 56.0f;                          // canvas units
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.35f};
    glm::vec2 shadowOffset{0.0f, -12.0f};  // canvas units
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 0.0f};
    float outlineWidth = 6.0f;  // canvas units
    glm::vec4 labelColor{1.0f, 1.0f, 1.0f, 1.0f};
    float labelSize = 64.0f;  // canvas units
    bool boldLabel = true;
    glm::vec4 labelShadowColor{0.0f, 0.0f, 0.0f, 0.3f};
    // An icon left of the label (or alone, centred, when the label is empty).
    bool withIcon = false;
    ImageShape icon = ImageShape::Play;
    glm::vec4 iconColor{1.0f, 1.0f, 1.0f, 1.0f};
    float iconSize = 72.0f;  // canvas units
};

// A root canvas with a scaler for a portrait reference resolution (canvas units).
Canvas* CreateCanvas(Engine& engine, std::string name, int sortOrder = 0,
                     glm::vec2 referenceResolution = {1080.0f, 1920.0f},
                     float matchWidthOrHeight = 0.0f);
// An element anchored at one point of its parent.
RectTransform* CreateUiElement(Transform& parent, std::string name, glm::vec2 anchor = {0.5f, 0.5f},
                               glm::vec2 position = {0.0f, 0.0f},
                               glm::vec2 size = {100.0f, 100.0f});
// An element filling its parent, inset by the margins.
RectTransform* CreateStretched(Transform& parent, std::string name, const UiPadding& inset = {});
Image* CreateImage(Transform& parent, std::string name, glm::vec4 color,
                   glm::vec2 anchor = {0.5f, 0.5f}, glm::vec2 position = {0.0f, 0.0f},
                   glm::vec2 size = {100.0f, 100.0f});
// A text filling its parent.
Text* CreateText(Transform& parent, std::string name, std::string text, float fontSize,
                 glm::vec4 color = {1.0f, 1.0f, 1.0f, 1.0f},
                 TextAnchor alignment = TextAnchor::MiddleCenter, bool bold = false);
// A rounded button; its label is the child "Label", its icon the child "Icon".
Button* CreateButton(Transform& parent, std::string name, std::string label, glm::vec2 anchor,
                     glm::vec2 position, glm::vec2 size, const UiButtonStyle& style = {});
// A rounded box with a check mark (the child "Checkmark") shown while on.
Toggle* CreateToggle(Transform& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                     glm::vec2 size, bool isOn, glm::vec4 boxColor = {1.0f, 1.0f, 1.0f, 1.0f},
                     glm::vec4 checkColor = {0.2f, 0.7f, 0.25f, 1.0f});

}  // namespace engine
