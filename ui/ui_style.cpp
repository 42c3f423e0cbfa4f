/*
 * Builds the shared look of the UI pages: a canvas, full-size pages, and the backdrops, panels,
 * texts and coins placed on them. Each Create function except the canvas one takes a parent
 * transform, adds its element there through the engine's builders, sets the styling fields and
 * returns a raw pointer the caller can adjust further. ButtonStyle creates nothing; it fills a
 * value for the caller to pass on. No state is kept between calls, so the order is set only by
 * parenting: a parent has to exist before its children.
 */
#include "ui/ui_style.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace fletch::ui_style {

engine::UiButtonStyle ButtonStyle(ButtonKind kind, float labelSize) {
    engine::UiButtonStyle s;
    s.labelSize = labelSize;
    s.cornerRadius = 60.0f;
    s.outlineColor = {1.0f, 1.0f, 1.0f, 0.9f};
    s.outlineWidth = 8.0f;
    s.shadowColor = {0.0f, 0.0f, 0.0f, 0.4f};
    s.shadowOffset = {0.0f, -14.0f};
    s.labelShadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    // Only the two fill colours depend on the kind. There is no default case, so a new ButtonKind
    // needs its own case here or it keeps the colours UiButtonStyle starts with.
    switch (kind) {
        case ButtonKind::Go:
            s.color = {0.42f, 0.88f, 0.30f, 1.0f};
            s.gradientColor = {0.15f, 0.62f, 0.16f, 1.0f};
            break;
        case ButtonKind::Action:
            s.color = {1.0f, 0.70f, 0.15f, 1.0f};
            s.gradientColor = {0.96f, 0.44f, 0.05f, 1.0f};
            break;
        case ButtonKind::Calm:
            s.color = {0.33f, 0.68f, 1.0f, 1.0f};
            s.gradientColor = {0.13f, 0.40f, 0.92f, 1.0f};
            break;
        case ButtonKind::Danger:
            s.color = {1.0f, 0.42f, 0.36f, 1.0f};
            s.gradientColor = {0.84f, 0.16f, 0.18f, 1.0f};
            break;
    }
    return s;
}

engine::Canvas* CreatePagesCanvas(engine::Engine& engine, std::string name) {
    // The whole 1080 x 1920 layout always fits: on the portrait play area that is scaling by
    // width, and taller phones get more room between the top and bottom rows; a notch that
    // leaves the safe part wider than 9:16 scales by height instead of squeezing the rows.
    engine::Canvas* canvas =
        engine::CreateCanvas(engine, std::move(name), 0, {1080.0f, 1920.0f}, 0.0f);
    // For example, a 1080 x 2400 area keeps scale 1 and gains 480 units of height. If no scaler is
    // found, the canvas keeps the match mode it was created with.
    if (auto* scaler = canvas->GetComponent<engine::CanvasScaler>())
        scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
    return canvas;
}

engine::RectTransform* CreatePage(engine::Transform& parent, std::string name) {
    return engine::CreateStretched(parent, std::move(name));
}

engine::Image* CreateBackdrop(engine::Transform& parent) {
    engine::Image* dim = engine::CreateImage(parent, "Backdrop", kBackdrop);
    dim->GetRectTransform().Stretch();
    dim->GetRectTransform().coverScreen = true;  // beside a notch too
    dim->gradient = true;
    // Same RGB as the base colour, so the gradient varies only in opacity, from 0.62 to 0.80.
    // Raising the alpha of kBackdrop above 0.82 would push this sum past 1.
    dim->gradientColor = {kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a + 0.18f};
    return dim;
}

engine::Image* CreatePanel(engine::Transform& parent, std::string name, glm::vec2 position,
                           glm::vec2 size) {
    engine::Image* panel =
        engine::CreateImage(parent, std::move(name), kPanel, {0.5f, 0.5f}, position, size);
    // The radius and shadow are fixed in canvas units and do not follow `size`, so a very small
    // panel looks much rounder than a large one.
    panel->cornerRadius = 72.0f;
    panel->gradient = true;
    panel->gradientColor = kPanelBottom;
    panel->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    panel->shadowOffset = {0.0f, -18.0f};
    panel->shadowSoftness = 28.0f;
    return panel;
}

engine::Text* CreateTitle(engine::Transform& parent, std::string name, std::string text,
                          float fontSize, glm::vec4 color, glm::vec2 anchor, glm::vec2 position,
                          glm::vec2 size) {
    engine::RectTransform* box = engine::CreateUiElement(parent, name, anchor, position, size);
    // The text is the element itself, so scaling the element pops the text.
    auto* t = box->GetSceneObject().AddComponent<engine::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->bold = true;
    t->alignment = engine::TextAnchor::MiddleCenter;
    t->outlineColor = kOutline;
    // Outline, shadow and minimum size are proportions of the requested font size, so titles of
    // different sizes keep the same look: at 100 they are 6, 7 and 40.
    t->outlineWidth = fontSize * 0.06f;
    t->shadowColor = {0.0f, 0.0f, 0.0f, 0.45f};
    t->shadowOffset = {0.0f, -fontSize * 0.07f};
    t->bestFit = true;
    t->minSize = fontSize * 0.4f;
    return t;
}

engine::Text* CreatePanelText(engine::Transform& parent, std::string name, std::string text,
                              float fontSize, glm::vec2 position, glm::vec2 size) {
    engine::RectTransform* box =
        engine::CreateUiElement(parent, std::move(name), {0.5f, 0.5f}, position, size);
    auto* t = box->GetSceneObject().AddComponent<engine::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = kInk;
    t->bold = true;
    // Long text may shrink to fit the box, but not below 40% of the requested size: 60 goes down
    // to 24 at the least.
    t->bestFit = true;
    t->minSize = fontSize * 0.4f;
    return t;
}

engine::Image* CreateCoin(engine::Transform& parent, std::string name, glm::vec2 anchor,
                          glm::vec2 position, float diameter) {
    engine::Image* coin =
        engine::CreateImage(parent, std::move(name), kGold, anchor, position, glm::vec2(diameter));
    coin->shape = engine::ImageShape::Ellipse;
    coin->gradient = true;
    coin->gradientColor = {0.95f, 0.58f, 0.05f, 1.0f};
    coin->outlineColor = {1.0f, 0.95f, 0.6f, 1.0f};
    // Derived from the diameter once, here: 100 gives an outline of 8, a shadow offset of 6 and a
    // star 50 across. Resizing the coin later does not recompute them.
    coin->outlineWidth = diameter * 0.08f;
    coin->shadowColor = {0.0f, 0.0f, 0.0f, 0.3f};
    coin->shadowOffset = {0.0f, -diameter * 0.06f};
    coin->raycastTarget = false;
    engine::Image* star =
        engine::CreateImage(coin->GetTransform(), "Star", {1.0f, 0.97f, 0.75f, 1.0f}, {0.5f, 0.5f},
                            {0.0f, 0.0f}, glm::vec2(diameter * 0.5f));
    star->shape = engine::ImageShape::Star;
    // The star is an image of its own, so it needs the flag cleared as well as the coin.
    star->raycastTarget = false;
    return coin;
}

}  // namespace fletch::ui_style
