#pragma once
// Plain versions of the start screen's two progress widgets: the chapter strip (one dot per
// level of the chapter, the coming level ringed, the chapter's fill behind them) and the
// rank bar (the lifetime experience). The rank icons, the chapter icons and their
// animations are not drawn by these.

#include "engine/core/object.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {
class Image;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

struct LevelGroupPosition;

class LevelStripView : public engine::Behaviour {
public:
    static constexpr int kMaxDots = 10;  // levels of a chapter drawn; later ones are not

    // The strip, `position` canvas units below the top centre of `parent`.
    static LevelStripView* Create(engine::Transform& parent, float position);

    // Shows the chapter and the level's place in it.
    void Show(const LevelGroupPosition& where);
    int ShownDots() const { return _shownDots; }
    int CurrentDot() const { return _current; }
    float FillShown() const;

private:
    engine::Image* _fill = nullptr;
    std::vector<engine::Image*> _dots;
    std::vector<engine::Image*> _rings;
    int _shownDots = 0;
    int _current = -1;
};

class RankBarView : public engine::Behaviour {
public:
    static RankBarView* Create(engine::Transform& parent, float position);

    // "{xp} XP" for the lifetime experience.
    void ShowXp(int lifetimeXp);
    engine::Text* Label() const { return _label; }

private:
    engine::Text* _label = nullptr;
};

}  // namespace fletch
