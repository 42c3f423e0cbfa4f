/*
 * Builds UI objects in code by creating a scene object, adding components to it and filling in
 * their fields. The helpers stack: a text starts from a stretched element, an image from an
 * anchored one, and buttons and toggles from an image that becomes their background. What comes
 * back is a component, not its object, so callers reach the object through it and may go on
 * changing the fields. Names and label strings are moved down the chain, so a builder must finish
 * reading one before passing it on.
 */
#include "engine/ui/ui_builders.h"

#include "engine/core/engine.h"

namespace engine {

Canvas* CreateCanvas(Engine& engine, std::string name, int sortOrder, glm::vec2 referenceResolution,
                     float matchWidthOrHeight) {
    SceneObject* o = engine.CreateObject(std::move(name));
    o->AddComponent<RectTransform>();
    auto* scaler = o->AddComponent<CanvasScaler>();
    scaler->referenceResolution = referenceResolution;
    scaler->matchWidthOrHeight = matchWidthOrHeight;
    auto* canvas = o->AddComponent<Canvas>();
    canvas->sortOrder = sortOrder;
    return canvas;
}

RectTransform* CreateUiElement(Transform& parent, std::string name, glm::vec2 anchor,
                               glm::vec2 position, glm::vec2 size) {
    // The engine is reached through the parent's own scene object, so the parent must already
    // belong to an engine.
    SceneObject* o = parent.GetSceneObject().GetEngine().CreateObject(std::move(name), &parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchor(anchor);
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

RectTransform* CreateStretched(Transform& parent, std::string name, const UiPadding& inset) {
    RectTransform* rt = CreateUiElement(parent, std::move(name));
    rt->Stretch(inset);
    return rt;
}

Image* CreateImage(Transform& parent, std::string name, glm::vec4 color, glm::vec2 anchor,
                   glm::vec2 position, glm::vec2 size) {
    RectTransform* rt = CreateUiElement(parent, std::move(name), anchor, position, size);
    auto* image = rt->GetSceneObject().AddComponent<Image>();
    image->color = color;
    return image;
}

Text* CreateText(Transform& parent, std::string name, std::string text, float fontSize,
                 glm::vec4 color, TextAnchor alignment, bool bold) {
    RectTransform* rt = CreateStretched(parent, std::move(name));
    auto* t = rt->GetSceneObject().AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    t->bold = bold;
    return t;
}

Button* CreateButton(Transform& parent, std::string name, std::string label, glm::vec2 anchor,
                     glm::vec2 position, glm::vec2 size, const UiButtonStyle& style) {
    Image* face = CreateImage(parent, std::move(name), style.color, anchor, position, size);
    face->cornerRadius = style.cornerRadius;
    face->gradient = true;
    face->gradientColor = style.gradientColor;
    face->shadowColor = style.shadowColor;
    face->shadowOffset = style.shadowOffset;
    face->outlineColor = style.outlineColor;
    face->outlineWidth = style.outlineWidth;
    Transform& t = face->GetTransform();
    // Read before the label is moved into CreateText further down.
    const bool hasLabel = !label.empty();
    // Room kept free for the icon on the label's left. With the default icon size of 72 this is
    // 96, so the label starts 120 units in; without an icon it starts at 24.
    const float iconSpace = style.withIcon && hasLabel ? style.iconSize + 24.0f : 0.0f;
    if (style.withIcon) {
        const glm::vec2 where = hasLabel ? glm::vec2(0.0f, 0.5f) : glm::vec2(0.5f, 0.5f);
        const glm::vec2 offset =
            hasLabel ? glm::vec2(40.0f + style.iconSize * 0.5f, 0.0f) : glm::vec2(0.0f);
        Image* icon =
            CreateImage(t, "Icon", style.iconColor, where, offset, glm::vec2(style.iconSize));
        icon->shape = style.icon;
        icon->thickness = style.iconSize * 0.16f;
        // The icon lies over the face, so it opts out of hit tests and leaves them to the face,
        // whose object holds the Button.
        icon->raycastTarget = false;
    }
    if (hasLabel) {
        Text* text = CreateText(t, "Label", std::move(label), style.labelSize, style.labelColor,
                                TextAnchor::MiddleCenter, style.boldLabel);
        // Replaces the full stretch from CreateText.
        text->GetRectTransform().Stretch({24.0f + iconSpace, 24.0f, 8.0f, 8.0f});
        text->shadowColor = style.labelShadowColor;
        // With wrapping off the label stays on one line, and best fit shrinks a long one below
        // labelSize.
        text->bestFit = true;
        text->wrap = false;
    }
    return face->GetSceneObject().AddComponent<Button>();
}

Toggle* CreateToggle(Transform& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                     glm::vec2 size, bool isOn, glm::vec4 boxColor, glm::vec4 checkColor) {
    Image* box = CreateImage(parent, std::move(name), boxColor, anchor, position, size);
    // A quarter of the shorter side, so an 80 by 60 box gets a radius of 15.
    box->cornerRadius = 0.25f * std::min(size.x, size.y);
    box->shadowColor = {0.0f, 0.0f, 0.0f, 0.25f};
    box->shadowOffset = {0.0f, -6.0f};
    Image* check = CreateImage(box->GetTransform(), "Checkmark", checkColor);
    // Insets scale with the box: at 100 units wide the mark keeps 12 free on either side and spans
    // 76.
    check->GetRectTransform().Stretch(
        {size.x * 0.12f, size.x * 0.12f, size.y * 0.12f, size.y * 0.12f});
    check->shape = ImageShape::Check;
    check->thickness = 0.14f * std::min(size.x, size.y);
    check->raycastTarget = false;
    auto* toggle = box->GetSceneObject().AddComponent<Toggle>();
    toggle->graphic = check;
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

}  // namespace engine
