/*
 * Builds and drives two widgets, a strip of level tiles with a fill behind them and a rank bar
 * with an XP fill between two badges. The template builders make the object tree and hand its
 * parts to the component, which then only changes colours, text, fill and scale. The strip keeps
 * the last chapter it laid out and takes its elements from pools again only when the chapter
 * differs; done count and first number are kept apart, so tiles can be repainted without a
 * rebuild. Animations replace content in the middle of a tween sequence, so each entry point kills
 * the running sequences it would clash with before it starts its own.
 */
#include "ui/pages/start_screen_widgets.h"

#include "core/pools/pool.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/scene/particle_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_builders.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/progression/rank_controller.h"
#include "ui/ui_style.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace fletch {
namespace {

// The pool templates and the width sum in SetNewGroup both read these sizes, so a change here
// keeps the elements and the track around them in step.
constexpr float kTileSize = 76.0f;             // canvas units, a level's background tile
constexpr float kIconSize = 28.0f;             // canvas units
constexpr glm::vec2 kConnector{26.0f, 10.0f};  // canvas units
constexpr float kRowSpacing = 6.0f;            // canvas units between elements
constexpr float kStripPadding = 24.0f;         // canvas units of track either side of the row
constexpr int kPrewarmLevels = 8;              // elements made when a pool starts

// The new-rank animation.
constexpr float kRankPopScale = 1.3f;
constexpr float kRankPopTime = 0.2f;    // seconds
constexpr float kRankFadeTime = 0.19f;  // seconds
constexpr float kRankBackScale = 1.2f;
constexpr float kRankBackTime = 0.2f;  // seconds of each of the last two steps

// A pooled element of the strip: a plain object made a rect with an image.
engine::Template StripElement(std::string name, glm::vec2 size, void (*dress)(engine::Image&)) {
    // Size and dress function are captured by value because the template is kept by the pool and
    // used after this call has returned.
    return {std::move(name), [size, dress](engine::SceneObject& root) {
                auto* rect = root.AddComponent<engine::RectTransform>();
                rect->sizeDelta = size;
                auto* image = root.AddComponent<engine::Image>();
                image->raycastTarget = false;
                dress(*image);
            }};
}

// IsTileDone recognises a won level by comparing the tile's colour with kTileDone, so that colour
// must stay different from the other two.
constexpr glm::vec4 kTileAhead{0.10f, 0.12f, 0.26f, 0.9f};   // a level still to play
constexpr glm::vec4 kTileDone = ui_style::kGold;             // a level won
constexpr glm::vec4 kTileCurrent{0.24f, 0.56f, 1.0f, 1.0f};  // the level about to be played

// The look of a fresh tile. The child's name "Number" matters: ShowLevelsDone and TileNumber find
// the text by it, and a tile without it keeps its colour but shows and reports no number.
void DressTile(engine::Image& i) {
    i.shape = engine::ImageShape::Ellipse;
    i.color = kTileAhead;
    i.outlineColor = ui_style::kWhite;
    i.outlineWidth = 5.0f;
    i.shadowColor = {0.0f, 0.0f, 0.0f, 0.3f};
    i.shadowOffset = {0.0f, -5.0f};
    // The level's number on the tile, outlined so it reads on every tile colour.
    engine::Text* number =
        engine::CreateText(i.GetTransform(), "Number", "", kTileSize * 0.5f, ui_style::kWhite,
                           engine::TextAnchor::MiddleCenter, true);
    number->outlineColor = ui_style::kOutline;
    number->outlineWidth = 3.0f;
}

void DressIcon(engine::Image& i) {
    // White with a dark edge: it reads over the gold fill and the dark track alike.
    i.shape = engine::ImageShape::Star;
    i.color = ui_style::kWhite;
    i.outlineColor = ui_style::kOutline;
    i.outlineWidth = 5.0f;
}

void DressConnector(engine::Image& i) {
    i.color = {1.0f, 1.0f, 1.0f, 0.85f};
    i.cornerRadius = 5.0f;
}

// The pool component sits on the row object itself, so one row carries a separate pool for each
// kind of element.
Pool* AddPool(engine::SceneObject& row, engine::Template t) {
    Pool* pool = row.AddComponent<Pool>();
    pool->Setup(std::move(t), kPrewarmLevels);
    return pool;
}

// Decides whether the strip can keep its tiles. The sizes are compared first, which keeps the
// loop's index valid for both lists; after that the fills, names and guids must match exactly.
bool SameGroup(const LevelGroupsData& a, const LevelGroupsData& b) {
    if (a.FillsByIndex != b.FillsByIndex || a.Levels.size() != b.Levels.size()) return false;
    for (size_t i = 0; i < a.Levels.size(); ++i) {
        if (a.Levels[i].Name != b.Levels[i].Name || a.Levels[i].Guid != b.Levels[i].Guid) {
            return false;
        }
    }
    return true;
}

// The image is set as the tween's target, so Tweens::Kill on the image stops the fade, as
// ResetMenu does. The lambdas hold the bare pointer, so the image has to outlive the tween.
engine::Tween FadeImage(engine::Image* image, float to, float duration) {
    return engine::Tweens::Float([image] { return image->color.a; },
                                 [image](float a) { image->color.a = a; }, to, duration)
        .SetTarget(image);
}

// Shared by LevelProgression and LevelStripView; T needs the strip's fields that are filled in at
// the end. `position` is a distance down from the parent's top edge: 200 puts the track at y =
// -200.
template <class T>
T* BuildStrip(engine::Transform& parent, float position) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::Image* track = engine::CreateImage(parent, "LevelStrip", kBarBack, {0.5f, 1.0f},
                                               {0.0f, -position}, {760.0f, 44.0f});
    track->cornerRadius = 22.0f;
    track->raycastTarget = false;
    engine::Image* fill = engine::CreateImage(track->GetTransform(), "Fill", kGold);
    // An inset of 6 on each side leaves a fill 32 high in the 44 high track, so the radius of 16
    // below gives fully round ends.
    fill->GetRectTransform().Stretch({6.0f, 6.0f, 6.0f, 6.0f});
    fill->cornerRadius = 16.0f;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.0f;
    fill->raycastTarget = false;
    engine::RectTransform* rowRect = engine::CreateStretched(track->GetTransform(), "Row");
    auto* layout = rowRect->GetSceneObject().AddComponent<engine::HorizontalLayoutGroup>();
    layout->childAlignment = engine::TextAnchor::MiddleCenter;
    layout->spacing = kRowSpacing;
    engine::SceneObject& row = rowRect->GetSceneObject();

    auto* strip = track->GetSceneObject().AddComponent<T>();
    // The group covers the track with everything under it, which lets SetNewGroupWithAnimation
    // fade the whole strip through one alpha. It also keeps the strip from taking presses.
    strip->_canvasGroup = track->GetSceneObject().AddComponent<engine::CanvasGroup>();
    strip->_canvasGroup->blocksRaycasts = false;
    strip->_fill = fill;
    strip->_progressionParent = &row.GetTransform();
    // SetNewGroup takes its numbered and coloured tiles from the first pool of this list; pools
    // added later would only lay further elements beside them.
    strip->_poolBackgrounds.push_back(
        AddPool(row, StripElement("LevelTile", glm::vec2(kTileSize), &DressTile)));
    strip->_poolIcons = AddPool(row, StripElement("LevelIcon", glm::vec2(kIconSize), &DressIcon));
    strip->_poolConnectors.push_back(
        AddPool(row, StripElement("LevelConnector", kConnector, &DressConnector)));
    return strip;
}

// Shared by RankProgressMenu and RankBarView; T needs the four fields set at the end. `position`
// counts down from the parent's top edge, as in BuildStrip.
template <class T>
T* BuildRankBar(engine::Transform& parent, float position) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::Image* pill = engine::CreateImage(parent, "RankBar", {0.05f, 0.06f, 0.16f, 0.5f},
                                              {0.5f, 1.0f}, {0.0f, -position}, {640.0f, 110.0f});
    pill->cornerRadius = 55.0f;
    pill->raycastTarget = false;
    engine::Image* track = engine::CreateImage(pill->GetTransform(), "Track", kBarBack,
                                               {0.5f, 0.5f}, {0.0f, 0.0f}, {400.0f, 56.0f});
    track->cornerRadius = 28.0f;
    track->outlineColor = {1.0f, 1.0f, 1.0f, 0.85f};
    track->outlineWidth = 4.0f;
    track->raycastTarget = false;
    engine::Image* fill = engine::CreateImage(track->GetTransform(), "Fill", kGold);
    // The same fit as in the strip: 56 less 7 on both sides is 42, and half of that is the radius
    // of 21.
    fill->GetRectTransform().Stretch({7.0f, 7.0f, 7.0f, 7.0f});
    fill->cornerRadius = 21.0f;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.0f;
    fill->raycastTarget = false;
    // Dark letters edged in white: they read on the gold fill and on the dark track.
    engine::Text* label = CreateTitle(track->GetTransform(), "Progress", "0/0", 40.0f, kInk,
                                      {0.5f, 0.5f}, {0.0f, 0.0f}, {390.0f, 56.0f});
    label->outlineColor = kWhite;
    label->outlineWidth = 4.0f;
    label->shadowColor = {0.0f, 0.0f, 0.0f, 0.0f};
    auto badge = [&](const char* name, glm::vec2 anchor, glm::vec2 at, float size) {
        engine::Image* i =
            engine::CreateImage(pill->GetTransform(), name, kWhite, anchor, at, glm::vec2(size));
        i->shape = engine::ImageShape::Star;
        i->outlineColor = kOutline;
        i->outlineWidth = 6.0f;
        i->shadowColor = {0.0f, 0.0f, 0.0f, 0.3f};
        i->raycastTarget = false;
        return i;
    };
    // The 400 wide track centred in the 640 wide pill leaves 120 on either side, so an offset of
    // 60 centres each badge in its gap. The current rank's badge is the larger one.
    engine::Image* icon = badge("RankIcon", {0.0f, 0.5f}, {60.0f, 0.0f}, 100.0f);
    engine::Image* next = badge("NextRankIcon", {1.0f, 0.5f}, {-60.0f, 0.0f}, 76.0f);
    auto* bar = pill->GetSceneObject().AddComponent<T>();
    bar->_rankIcon = icon;
    bar->_nextRankIcon = next;
    bar->_progressionFill = fill;
    bar->_progressText = label;
    return bar;
}

}  // namespace

// The match is exact, including case. A name not in the table, the empty one included, gets the
// neutral grey at the end. Every colour here is opaque, which NextRankAnimation relies on to bring
// a faded icon back.
glm::vec4 RankIconColour(const std::string& name) {
    struct Look {
        const char* name;
        glm::vec4 colour;
    };
    static constexpr Look kLooks[] = {
        {"RankRecruit", {0.80f, 0.52f, 0.28f, 1.0f}},
        {"RankScout", {0.78f, 0.80f, 0.86f, 1.0f}},
        {"RankHunter", {1.0f, 0.80f, 0.16f, 1.0f}},
        {"RankMarksman", {0.36f, 0.84f, 0.42f, 1.0f}},
        {"RankSharpshooter", {0.32f, 0.62f, 1.0f, 1.0f}},
        {"RankRanger", {0.66f, 0.42f, 0.96f, 1.0f}},
        {"RankMaster", {0.96f, 0.32f, 0.32f, 1.0f}},
        {"RankLegend", {0.45f, 0.96f, 0.96f, 1.0f}},
        {"EnemyRankSilver", {0.78f, 0.80f, 0.86f, 1.0f}},
        {"EnemyRankGold", {1.0f, 0.80f, 0.16f, 1.0f}},
    };
    for (const Look& l : kLooks)
        if (name == l.name) return l.colour;
    return {0.6f, 0.6f, 0.64f, 1.0f};
}

// LevelProgression ---------------------------------------------------------------------

LevelProgression* LevelProgression::Create(engine::Transform& parent, float position) {
    return BuildStrip<LevelProgression>(parent, position);
}

// Records the resting scale once, on the first call. It has to run before a tween touches the
// scale: a value taken in the middle of a pop would become the size the strip returns to.
void LevelProgression::CaptureStartScale() {
    if (!_startScale) _startScale = GetTransform().LocalScale();
}

// Stops what moves the strip's scale. The fill has its own tween, which SetFill kills.
void LevelProgression::KillTweens() {
    _popSequence.Kill();
    engine::Tweens::Kill(&GetTransform());
}

// Without a game manager or level manager it goes on with a default position instead of failing.
LevelGroupsData LevelProgression::ResetProgression() {
    GameManager* gm = GameManager::Instance();
    LevelManager* lm = gm ? gm->GetLevelManager() : nullptr;
    return ResetProgression(lm ? lm->GetCurrentLevelGroups() : LevelGroupPosition{});
}

// Puts the strip at rest at the given place, without animation, and returns a copy of the group
// used. A missing group becomes an empty one. With a stored level of 12 and index 3 the first
// number is 12 - 3 + 1 = 10, so the current tile, the fourth, reads 13.
LevelGroupsData LevelProgression::ResetProgression(const LevelGroupPosition& where) {
    CaptureStartScale();
    KillTweens();
    GetTransform().SetLocalScale(*_startScale);
    LevelGroupsData group = where.group ? *where.group : LevelGroupsData{};
    const int index = std::max(0, where.indexLevelInGroup);
    // Tiles before the level's own are done; numbers as the player sees them (stored + 1).
    // A level played out of turn (--level) can sit further into its chapter than the store
    // has got: the numbers then start at 1 rather than going below it.
    _firstNumber = std::max(1, static_cast<int>(PrefsContainer::Level) - index + 1);
    // Set before SetNewGroup, which ends by painting its tiles from this count.
    _levelsDone = index;
    // The tiles are laid out again only for a different chapter; moving on within the same one
    // just repaints them.
    if (!_hasLastGroup || !SameGroup(group, _lastGroupData)) SetNewGroup(group);
    // Needed for an unchanged chapter, where SetNewGroup was skipped and the tiles still show the
    // earlier count.
    ShowLevelsDone(index);
    const size_t i = static_cast<size_t>(index);
    // An index beyond the list of fills shows an empty bar rather than reading past its end.
    SetFill(i < group.FillsByIndex.size() ? group.FillsByIndex[i] : 0.0f, true);
    return group;
}

// Sets the fill at once, or eases it over kFillTime while the strip swells and settles. The
// running tween is killed in both cases; otherwise it would write over the new value on its next
// step.
void LevelProgression::SetFill(float fill, bool isInst) {
    if (!_fill) return;
    _fillTween.Kill();
    engine::Tweens::Kill(_fill);
    if (isInst) {
        _fill->fillAmount = fill;
        return;
    }
    CaptureStartScale();
    engine::Image* image = _fill;
    _fillTween = engine::Tweens::Float([image] { return image->fillAmount; },
                                       [image](float v) { image->fillAmount = v; }, fill, kFillTime)
                     .SetEase(engine::Ease::InOutSine)
                     .SetTarget(image)
                     .SetLink(&GetSceneObject());
    _popSequence.Kill();
    engine::Transform& t = GetTransform();
    // Each half of the pop takes half of kFillTime, so the strip is back at its resting scale just
    // as the fill arrives. Starting again in mid-pop is fine, since both steps aim at scales
    // worked out from _startScale.
    _popSequence =
        engine::Tweens::Sequence()
            .Append(engine::Tweens::Scale(t, *_startScale * kFillPopScale, kFillTime * 0.5f)
                        .SetEase(engine::Ease::InOutSine))
            .Append(engine::Tweens::Scale(t, *_startScale, kFillTime * 0.5f)
                        .SetEase(engine::Ease::InOutSine))
            .SetLink(&GetSceneObject());
}

// Lays the row out afresh: everything goes back to the pools, then each level takes a tile and an
// icon, with a connector before the next level. Three levels give tile, icon, connector, tile,
// icon, connector, tile, icon. Numbers and colours come from _firstNumber and _levelsDone as they
// stand, so a caller that needs others sets them first or calls ShowLevels afterwards.
void LevelProgression::SetNewGroup(const LevelGroupsData& group) {
    for (Pool* p : _poolBackgrounds)
        if (p) p->ReturnAll();
    for (Pool* p : _poolConnectors)
        if (p) p->ReturnAll();
    if (_poolIcons) _poolIcons->ReturnAll();
    // Each element taken goes to the end of the row, so the row reads in the order taken.
    auto take = [](Pool* pool) {
        // A missing pool, or one that gives no object, leaves a gap in the row instead of stopping
        // the layout.
        if (!pool) return;
        if (engine::SceneObject* o = pool->Get()) o->GetTransform().SetAsLastSibling();
    };
    // The old pointers refer to elements just returned to the pool, so they are dropped before new
    // ones are taken.
    _tiles.clear();
    const int levels = group.LevelsCount();
    for (int i = 0; i < levels; ++i) {
        for (Pool* p : _poolBackgrounds) {
            if (!p) continue;
            engine::SceneObject* o = p->Get();
            if (!o) continue;
            o->GetTransform().SetAsLastSibling();
            // Only the first pool's images are kept, so that an index into _tiles is the level's
            // index in the chapter.
            if (p == _poolBackgrounds.front()) _tiles.push_back(o->GetComponent<engine::Image>());
        }
        take(_poolIcons);
        if (i + 1 < levels)
            for (Pool* p : _poolConnectors) take(p);
    }
    // The track fits the row, so a short chapter sits centred under the title and the fill
    // spans exactly its levels.
    if (auto* rect = GetSceneObject().GetComponent<engine::RectTransform>()) {
        // Counts one tile and one icon per level, n - 1 connectors, and 3n - 2 gaps between the 3n
        // - 1 elements. For three levels: 3 * 104 + 2 * 26 + 7 * 6 = 406, and 454 with the
        // padding. A further background or connector pool would need its own share in this sum.
        const float n = static_cast<float>(levels);
        const float row = n * (kTileSize + kIconSize) + std::max(0.0f, n - 1.0f) * kConnector.x +
                          std::max(0.0f, 3.0f * n - 2.0f) * kRowSpacing;
        rect->sizeDelta.x = row + 2.0f * kStripPadding;
    }
    // Remembered for the SameGroup test in ResetProgression.
    _lastGroupData = group;
    _hasLastGroup = true;
    // Pooled tiles can come back with the colour and number of their last use, so they are painted
    // before they are seen.
    ShowLevelsDone(_levelsDone);
}

// Renumbers and recolours the tiles already laid out; their count stays as it is.
void LevelProgression::ShowLevels(int firstNumber, int done) {
    _firstNumber = firstNumber;
    ShowLevelsDone(done);
}

// Tiles before `done` are gold, the one at `done` is the current level and the rest lie ahead.
// With four tiles and done = 2 that is gold, gold, blue, dark. A count equal to or above the
// number of tiles turns them all gold and leaves no current one.
void LevelProgression::ShowLevelsDone(int done) {
    _levelsDone = done;
    for (size_t i = 0; i < _tiles.size(); ++i) {
        engine::Image* tile = _tiles[i];
        if (!tile) continue;
        const int k = static_cast<int>(i);
        tile->color = k < done ? kTileDone : k == done ? kTileCurrent : kTileAhead;
        if (engine::Transform* n = tile->GetTransform().Find("Number"))
            if (auto* text = n->GetSceneObject().GetComponent<engine::Text>())
                text->text = std::to_string(_firstNumber + k);
    }
}

// Reads back the text on a tile. An index out of range, a missing tile or a tile without its
// number gives an empty string.
std::string LevelProgression::TileNumber(int index) const {
    if (index < 0 || index >= static_cast<int>(_tiles.size()) || !_tiles[index]) return {};
    engine::Transform* n = _tiles[index]->GetTransform().Find("Number");
    auto* text = n ? n->GetSceneObject().GetComponent<engine::Text>() : nullptr;
    return text ? text->text : std::string();
}

// The exact comparison of floats holds because ShowLevelsDone assigns this very constant. A tile
// whose colour was tweened or tinted would no longer count as done.
bool LevelProgression::IsTileDone(int index) const {
    return index >= 0 && index < static_cast<int>(_tiles.size()) && _tiles[index] &&
           _tiles[index]->color == kTileDone;
}

// Changes chapter in view of the player: a pause, the old row scales and fades out, a short gap,
// then the new row grows from nothing with a slight overshoot. The content changes only in the
// callback, so until then the strip still holds the old chapter.
void LevelProgression::SetNewGroupWithAnimation(const LevelGroupsData& group) {
    CaptureStartScale();
    _newGroupSequence.Kill();
    KillTweens();
    engine::CanvasGroup* cg = _canvasGroup;
    if (cg) {
        engine::Tweens::Kill(cg);
        // A change cut short by the kill above may have left the strip partly faded.
        cg->alpha = 1.0f;
    }
    const glm::vec3 start = *_startScale;
    engine::Transform& t = GetTransform();
    engine::Sequence s = engine::Tweens::Sequence();
    s.AppendInterval(kNewGroupDelay)
        .Append(engine::Tweens::Scale(t, start * kNewGroupOutScale, kNewGroupOutTime)
                    .SetEase(engine::Ease::InSine));
    if (cg) {
        // Joined to the scale step, so both run together and take the same time.
        s.Join(engine::Tweens::Float([cg] { return cg->alpha; }, [cg](float a) { cg->alpha = a; },
                                     0.0f, kNewGroupOutTime)
                   .SetTarget(cg));
    }
    s.AppendInterval(kNewGroupGapTime)
        .AppendCallback([this, group, cg, &t] {
            // The group was captured by value, since this runs long after the caller's reference
            // may be gone. The scale drops to zero in the same callback that restores the alpha,
            // so the new row never flashes up at full size before growing.
            SetNewGroup(group);
            SetFill(group.FillsByIndex.empty() ? 0.0f : group.FillsByIndex[0], true);
            t.SetLocalScale(glm::vec3(0.0f));
            if (cg) cg->alpha = 1.0f;
        })
        .Append(engine::Tweens::Scale(t, start, kNewGroupInTime).SetEase(engine::Ease::OutBack))
        .SetLink(&GetSceneObject());
    _newGroupSequence = s;
}

// The value on screen now, which during a tween lies between the old fill and the new one.
float LevelProgression::FillShown() const {
    return _fill ? _fill->fillAmount : 0.0f;
}

// The tweens' lambdas hold this object and its image by bare pointer, so none may run on after it
// is destroyed.
void LevelProgression::OnDestroy() {
    _newGroupSequence.Kill();
    _popSequence.Kill();
    _fillTween.Kill();
}

// RankProgressMenu -----------------------------------------------------------------------

RankProgressMenu* RankProgressMenu::Create(engine::Transform& parent, float position) {
    return BuildRankBar<RankProgressMenu>(parent, position);
}

// The icon's colour stands for its sprite: opaque "white" is the sprite's own colour.
void RankProgressMenu::ShowIcon(engine::Image* image, const std::string& name) {
    // Writes the whole colour, alpha included, so it also makes a faded icon visible again.
    if (image) image->color = RankIconColour(name);
}

// Shows a rank at rest. The sequence is killed first, or its callback could later put the animated
// rank's icon over the one set here; scale and colour are then restored, as the kill may have
// caught the icon small or transparent.
void RankProgressMenu::ResetMenu(int xp, int nextRankXp, int beforeRankXp,
                                 const std::string& rankIcon, const std::string& nextRankIcon) {
    _nexRankSequence.Kill();
    if (_rankIcon) {
        engine::Tweens::Kill(_rankIcon);
        engine::Tweens::Kill(&_rankIcon->GetTransform());
        _rankIcon->GetTransform().SetLocalScale(glm::vec3(1.0f));
    }
    _rankIconName = rankIcon;
    ShowIcon(_rankIcon, rankIcon);
    // An empty name means there is no next rank: the badge is hidden and the stored name cleared.
    const bool showNext = _nextRankIcon && !nextRankIcon.empty();
    _nextRankIconName = showNext ? nextRankIcon : std::string();
    if (_nextRankIcon) {
        _nextRankIcon->GetSceneObject().SetActive(showNext);
        if (showNext) ShowIcon(_nextRankIcon, nextRankIcon);
    }
    SetFill(xp, nextRankXp, beforeRankXp);
}

void RankProgressMenu::SetFill(int xp, int nextRankXp, int beforeRankXp) {
    // The label counts the same span the fill shows: XP gained in this rank over the XP the
    // rank takes (a lifetime total over the next threshold would disagree with the fill).
    if (_progressText) {
        _progressText->text =
            nextRankXp <= beforeRankXp
                ? std::string("MAX")
                : fmt::format("{}/{}", std::max(0, xp - beforeRankXp), nextRankXp - beforeRankXp);
    }
    if (!_progressionFill) return;
    const float span = static_cast<float>(nextRankXp - beforeRankXp);
    const float fill = span <= 0.0f ? 1.0f : static_cast<float>(xp - beforeRankXp) / span;
    // XP below the rank's start gives a negative share, shown as an empty bar to match the label's
    // 0.
    _progressionFill->fillAmount = std::clamp(fill, 0.0f, 1.0f);
}

// Swaps just the next rank's badge and leaves fill and label alone; an empty name hides it.
void RankProgressMenu::ShowNextRankIcon(const std::string& icon) {
    if (!_nextRankIcon) return;
    _nextRankIconName = icon;
    _nextRankIcon->GetSceneObject().SetActive(!icon.empty());
    if (!icon.empty()) ShowIcon(_nextRankIcon, icon);
}

// The old icon swells and fades out in 0.2 seconds, the new one grows from nothing to 1.2 and
// settles at 1, which makes 0.6 seconds in all. Without an icon image only the name is stored.
void RankProgressMenu::NextRankAnimation(const std::string& icon) {
    _nexRankSequence.Kill();
    if (!_rankIcon) {
        _rankIconName = icon;
        return;
    }
    engine::Image* image = _rankIcon;
    engine::Transform& t = image->GetTransform();
    engine::ParticleSystem* particle = _newRankParticle;
    _nexRankSequence =
        engine::Tweens::Sequence()
            .Append(
                engine::Tweens::Scale(t, kRankPopScale, kRankPopTime).SetEase(engine::Ease::InSine))
            .Join(FadeImage(image, 0.0f, kRankFadeTime).SetEase(engine::Ease::InSine))
            .AppendCallback([this, image, &t, particle, icon] {
                // Until this point the stored name is still the old rank's, in line with what is
                // on screen.
                _rankIconName = icon;
                // Also undoes the fade, because the rank's colour is opaque. The zero scale set
                // next lets the icon grow in rather than appear at full size.
                ShowIcon(image, icon);
                t.SetLocalScale(glm::vec3(0.0f));
                if (particle) particle->Play();
            })
            .Append(engine::Tweens::Scale(t, kRankBackScale, kRankBackTime)
                        .SetEase(engine::Ease::InOutSine))
            .Append(engine::Tweens::Scale(t, 1.0f, kRankBackTime).SetEase(engine::Ease::InOutSine))
            .SetLink(&GetSceneObject());
}

// The callback uses this object and the icon's transform, so the sequence must end with them.
void RankProgressMenu::OnDestroy() {
    _nexRankSequence.Kill();
}

// The start screen's names ----------------------------------------------------------------

LevelStripView* LevelStripView::Create(engine::Transform& parent, float position) {
    return BuildStrip<LevelStripView>(parent, position);
}

// Lays the strip out and keeps the current tile's index within the group: with five levels an
// index of 7 becomes 4. The inner max keeps the upper bound at 0 for an empty group, as std::clamp
// needs a range that is not reversed.
void LevelStripView::Show(const LevelGroupPosition& where) {
    const LevelGroupsData group = ResetProgression(where);
    _current = std::clamp(where.indexLevelInGroup, 0, std::max(0, group.LevelsCount() - 1));
}

RankBarView* RankBarView::Create(engine::Transform& parent, float position) {
    return BuildRankBar<RankBarView>(parent, position);
}

// The rank comes from the controller, not from the number passed in, so lifetimeXp should be the
// total the controller's current rank rests on.
void RankBarView::ShowXp(int lifetimeXp) {
    GameManager* gm = GameManager::Instance();
    const RankController* ranks = gm ? gm->GetRankController() : nullptr;
    if (!ranks) {
        // Three equal values make an empty span, so without a controller the bar shows full with
        // "MAX", a grey badge and no next rank.
        ResetMenu(lifetimeXp, lifetimeXp, lifetimeXp, "", "");
        return;
    }
    const RankData current = ranks->GetCurrentRankData();
    const RankData next = ranks->GetNextRankData();
    // The current rank's ReachAfter is where the bar starts and the next rank's is where it ends.
    ResetMenu(lifetimeXp, next.ReachAfter, current.ReachAfter, current.RankIcon, next.RankIcon);
}

}  // namespace fletch
