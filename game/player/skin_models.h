#pragma once
// The looks of the bow and hand skins, built from low-poly parts: one bow per kill effect
// (its own limbs, colours and nocked arrow), one look of the flying arrow per kill effect,
// one super-shot glow per FX_SuperShoot pool, and one procedural look of the arms per hand
// type (colour, shape, gloves, sleeves). The same builders make the display models of the
// skin window's tiles and the claim-gift page, whose pictures are drawn from those models
// (RenderModelIcon), so a tile always shows the skin it gives.

#include "core/pools/pool_enums.h"
#include "game/enemies/enemy.h"
#include "game/progression/gift_data.h"

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <vector>

namespace engine {
class Engine;
class HandsRig;
class SceneObject;
class Transform;
class UiTexture;
}  // namespace engine

namespace fletch {

class ArrowAmmo;
class Hands;
class WeaponSkinSelector;

namespace skin_models {

// Every bow skin on the rig's bow, recorded in `selector` by kill effect: the rig's own
// wooden bow is the Default skin, the others are built next to it. Each skin's nocked arrow
// carries the tag "Arrow".
void BuildBowSkins(engine::HandsRig& rig, WeaponSkinSelector& selector);
// Every hand skin on the rig's arm bones, recorded in the hands' skin selector: the rig's
// own sleeves and hands are the Default skin.
void BuildHandSkins(engine::HandsRig& rig, Hands& hands);
// One look per kill effect on a flying arrow (BuildArrow's template); the plain shaft is
// hidden.
void AddArrowLooks(ArrowAmmo& arrow);
// A super-shot effect of the FX_SuperShoot pool `kind`: its own charge glow and hit burst.
void BuildSuperShootEffect(engine::SceneObject& root, PoolEnums::FX_SuperShoot kind);
// Registers one template per FX_SuperShoot value, named by TemplateName, for the
// "FX_SuperShoot" pool container.
void RegisterSuperShootTemplates(engine::Engine& engine);
std::string SuperShootTemplateName(PoolEnums::FX_SuperShoot kind);

// Display models under `parent` (not on the hands layer): the bow upright, the arm lying
// along +Z with the hand at its far end.
engine::SceneObject& BuildBowModel(engine::Transform& parent, KillEffect killEffect);
engine::SceneObject& BuildHandModel(engine::Transform& parent, HandType handType);

// A picture of the model under `root` seen from `view` (the model's rotation in front of
// the viewer, who looks down -Z), fitted into size x size pixels on a clear background:
// flat-shaded triangles with a depth test. Works without a GPU. The model is read at once,
// the picture painted when it is first drawn or its pixels read.
// `scan` is how the pixels are found: RowSpans paints each triangle over the spans of the rows
// it crosses and finds the rim in a row pass and a column pass; WholeBox tests every pixel of
// each triangle's box and every pixel's whole square (the plain way, several times slower;
// the same picture).
enum class IconScan { RowSpans, WholeBox };
std::shared_ptr<engine::UiTexture> RenderModelIcon(engine::SceneObject& root, int size,
                                                   const glm::quat& view,
                                                   IconScan scan = IconScan::RowSpans);
// The cached icon of a bow or hand skin (built on first use).
std::shared_ptr<engine::UiTexture> BowIcon(engine::Engine& engine, KillEffect killEffect);
std::shared_ptr<engine::UiTexture> HandIcon(engine::Engine& engine, HandType handType);

}  // namespace skin_models
}  // namespace fletch
