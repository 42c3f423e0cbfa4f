#pragma once
// The two progress widgets of the start and win pages.
//
// LevelProgression, the chapter strip: one tile, icon and connector per level of the
// current chapter, taken from pools and laid out in a row over a fill that shows how far
// the chapter has got. RankProgressMenu, the rank bar: the rank badge, "xp/next" and a fill
// from the current rank's threshold to the next one's, with a new-rank animation.
//
// Sprites are named, not drawn from pictures: a rank icon's name picks its badge colour.

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/flow/level_groups_data.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {
class CanvasGroup;
class Image;
class ParticleSystem;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class Pool;
struct LevelGroupPosition;

class LevelProgression : public engine::Behaviour {
public:
    static constexpr float kFillTime = 0.7f;          // seconds of an animated fill
    static constexpr float kFillPopScale = 1.05f;     // of the start scale, halfway through it
    static constexpr float kNewGroupDelay = 0.15f;    // seconds before the old chapter goes
    static constexpr float kNewGroupOutTime = 0.3f;   // seconds of the grow-and-fade out
    static constexpr float kNewGroupOutScale = 1.3f;  // of the start scale
    static constexpr float kNewGroupGapTime = 0.3f;   // seconds hidden between chapters
    static constexpr float kNewGroupInTime = 0.7f;    // seconds of the new chapter's pop in

    // The strip, `position` canvas units below the top centre of `parent`: one background,
    // one connector and one icon pool, all on the row.
    static LevelProgression* Create(engine::Transform& parent, float position);

    engine::CanvasGroup* _canvasGroup = nullptr;
    engine::Image* _fill = nullptr;                   // horizontal fill behind the row
    engine::Transform* _progressionParent = nullptr;  // the row (carried)
    engine::Transform* _tutorialParent = nullptr;     // carried
    std::vector<Pool*> _poolBackgrounds;  // one element of each per level, in this order
    std::vector<Pool*> _poolConnectors;   // one of each between two levels
    Pool* _poolIcons = nullptr;           // one per level, after its backgrounds

    // Restores the scale, lays out the current level's chapter when it is not the one shown,
    // and sets the fill at once for the level's position; returns the chapter.
    LevelGroupsData ResetProgression();
    LevelGroupsData ResetProgression(const LevelGroupPosition& where);
    // Instant, or a 0.7 s fill with a small pop of the whole strip.
    void SetFill(float fill, bool isInst);
    // Gives back every element and lays the chapter out: background(s), icon, connector(s),
    // ... , background(s), icon.
    void SetNewGroup(const LevelGroupsData& group);
    // The old chapter grows and fades out, the new one pops in empty.
    void SetNewGroupWithAnimation(const LevelGroupsData& group);

    // Numbers the tiles from `firstNumber` (the level number a player reads) and colours the
    // first `done` tiles as won and the next one as the level to play.
    void ShowLevels(int firstNumber, int done);
    void ShowLevelsDone(int done);
    std::string TileNumber(int index) const;  // "" past the row
    bool IsTileDone(int index) const;

    const LevelGroupsData& LastGroupData() const { return _lastGroupData; }
    float FillShown() const;
    glm::vec3 StartScale() const { return _startScale.value_or(glm::vec3(1.0f)); }

protected:
    void OnDestroy() override;

private:
    void CaptureStartScale();
    void KillTweens();

    std::optional<glm::vec3> _startScale;
    engine::Sequence _newGroupSequence;
    engine::Tween _fillTween;
    engine::Sequence _popSequence;
    LevelGroupsData _lastGroupData;
    bool _hasLastGroup = false;
    std::vector<engine::Image*> _tiles;  // the first background of each level, in order
    int _firstNumber = 1;
    int _levelsDone = 0;
};

class RankProgressMenu : public engine::Behaviour {
public:
    static RankProgressMenu* Create(engine::Transform& parent, float position);

    engine::Image* _rankIcon = nullptr;
    engine::Image* _nextRankIcon = nullptr;  // may be absent
    engine::Image* _progressionFill = nullptr;
    engine::Text* _progressText = nullptr;               // "{xp}/{next}"
    engine::ParticleSystem* _newRankParticle = nullptr;  // may be absent

    // Stops the new-rank animation, shows the badge and (when both exist) the next badge,
    // and sets the bar.
    void ResetMenu(int xp, int nextRankXp, int beforeRankXp, const std::string& rankIcon,
                   const std::string& nextRankIcon);
    // The bar from the current rank's threshold to the next one's; full at the top rank
    // (next == before).
    void SetFill(int xp, int nextRankXp, int beforeRankXp);
    // The badge at the bar's right end: the rank that comes next (hidden for "").
    void ShowNextRankIcon(const std::string& icon);
    // The badge pops out and comes back as `icon`.
    void NextRankAnimation(const std::string& icon);

    // The sprite names shown.
    const std::string& RankIconName() const { return _rankIconName; }
    const std::string& NextRankIconName() const { return _nextRankIconName; }
    bool IsAnimating() const { return _nexRankSequence.IsActive(); }

protected:
    void OnDestroy() override;

private:
    void ShowIcon(engine::Image* image, const std::string& name);

    engine::Sequence _nexRankSequence;
    std::string _rankIconName;
    std::string _nextRankIconName;
};

// The start screen's strip and bar under the names its page knows them by: Show and ShowXp
// refresh them from the level catalogue and the rank tables.
class LevelStripView : public LevelProgression {
public:
    static LevelStripView* Create(engine::Transform& parent, float position);
    void Show(const LevelGroupPosition& where);
    // Levels laid out, and the shown level's position among them (-1 before any Show).
    int ShownDots() const { return LastGroupData().LevelsCount(); }
    int CurrentDot() const { return _current; }

private:
    int _current = -1;
};

class RankBarView : public RankProgressMenu {
public:
    static RankBarView* Create(engine::Transform& parent, float position);
    // ResetMenu with the rank controller's current and next ranks for `lifetimeXp`.
    void ShowXp(int lifetimeXp);
    engine::Text* Label() const { return _progressText; }
};

// The badge colour of a rank icon name (unknown names: grey).
glm::vec4 RankIconColour(const std::string& name);

}  // namespace fletch
