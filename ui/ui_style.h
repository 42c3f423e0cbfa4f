#pragma once
// The game's look in one place: the palette and the pieces every page is made of (dim
// backdrops, white rounded panels, big bold titles with an outline, the button colours).
// Sizes are canvas units of the 1080 x 1920 portrait layout.

#include "engine/ui/ui_builders.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace engine {
class Canvas;
class Engine;
class Transform;
}  // namespace engine

namespace fletch::ui_style {

// Palette, RGBA 0..1.
inline constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kInk{0.13f, 0.15f, 0.26f, 1.0f};        // dark text on panels
inline constexpr glm::vec4 kOutline{0.08f, 0.09f, 0.18f, 0.85f};   // text outline over the game
inline constexpr glm::vec4 kBackdrop{0.04f, 0.05f, 0.12f, 0.62f};  // dims the game under a page
inline constexpr glm::vec4 kPanel{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr glm::vec4 kPanelBottom{0.90f, 0.92f, 0.98f, 1.0f};
inline constexpr glm::vec4 kGold{1.0f, 0.80f, 0.16f, 1.0f};  // experience coins
inline constexpr glm::vec4 kWinTitle{1.0f, 0.84f, 0.20f, 1.0f};
inline constexpr glm::vec4 kLoseTitle{1.0f, 0.33f, 0.30f, 1.0f};
inline constexpr glm::vec4 kBarBack{0.05f, 0.06f, 0.14f, 0.55f};
inline constexpr glm::vec4 kBarFill{0.36f, 0.86f, 0.32f, 1.0f};
inline constexpr glm::vec4 kBarFillBottom{0.16f, 0.64f, 0.20f, 1.0f};
inline constexpr glm::vec4 kTimerRed{1.0f, 0.0f, 0.0f, 1.0f};

enum class ButtonKind {
    Go,      // green: continue, play
    Action,  // orange: the main offer of a page
    Calm,    // blue: secondary buttons (skins, daily, close)
    Danger,  // red: retry after a loss
};
engine::UiButtonStyle ButtonStyle(ButtonKind kind, float labelSize = 72.0f);

// The root canvas of the Game scene's pages, scaled from the 1080 x 1920 layout by width.
engine::Canvas* CreatePagesCanvas(engine::Engine& engine, std::string name = "UI");

// A page: an element filling its parent.
engine::RectTransform* CreatePage(engine::Transform& parent, std::string name);
// A full-screen dim layer that takes presses (nothing under a page can be touched).
engine::Image* CreateBackdrop(engine::Transform& parent);
// A white rounded panel with a soft shadow, centred at `position`.
engine::Image* CreatePanel(engine::Transform& parent, std::string name, glm::vec2 position,
                           glm::vec2 size);
// A bold line over the game: outlined and shadowed so it reads on any background. Its
// element is `size` at `position` from `anchor`.
engine::Text* CreateTitle(engine::Transform& parent, std::string name, std::string text,
                          float fontSize, glm::vec4 color, glm::vec2 anchor, glm::vec2 position,
                          glm::vec2 size);
// A bold dark line on a panel.
engine::Text* CreatePanelText(engine::Transform& parent, std::string name, std::string text,
                              float fontSize, glm::vec2 position, glm::vec2 size);
// A gold coin (decorative; it never takes presses).
engine::Image* CreateCoin(engine::Transform& parent, std::string name, glm::vec2 anchor,
                          glm::vec2 position, float diameter);

}  // namespace fletch::ui_style
