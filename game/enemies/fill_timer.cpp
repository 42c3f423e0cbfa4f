/*
 * Runs a countdown on a Timer and mirrors it in a display made of prebuilt scene objects.
 * BuildFillTimer creates the pieces and hands them over through SetParts; StartTimer then clears
 * the old count, draws the opening state and starts the Timer, whose updates go to Show and whose
 * end goes to Completed. _time, the full length of the count, has to be set before Show divides by
 * it. _shownValue remembers the number on display so that the digits change only when it does; -1
 * means no number is shown.
 */
#include "game/enemies/fill_timer.h"

#include "core/update/timer.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/scene_camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

// Which of the segments a..g (top, top right, bottom right, bottom, bottom left, top left,
// middle) each digit lights.
constexpr std::array<uint8_t, 10> kSegmentsOf{0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Drawn from both sides, the pieces do not depend on triangle winding, which the display's
// mirrored X scale reverses.
std::shared_ptr<engine::Material> Unlit(const char* name, const glm::vec4& colour) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->colour = colour;
    m->unlit = true;
    m->doubleSided = true;
    return m;
}

engine::SceneObject& Piece(engine::SceneObject& parent, std::string name,
                           std::shared_ptr<const engine::Mesh> mesh,
                           std::shared_ptr<engine::Material> material) {
    engine::SceneObject* o =
        parent.GetEngine().CreateObject(std::move(name), &parent.GetTransform());
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetMaterial(std::move(material));
    return *o;
}

}  // namespace

FillTimer::FillTimer() = default;
// Defined here, where Timer is a complete type: the header only declares it, and destroying the
// unique_ptr needs the full definition.
FillTimer::~FillTimer() = default;

void FillTimer::SetParts(const Parts& parts) {
    _parts = parts;
}

// Creates the timer once; later calls find it and do nothing, so StartTimer can call this itself
// in case the count begins before the object was enabled. It touches no parts and can therefore
// run before SetParts. The timer's callbacks hold a raw `this`, which is why OnDestroy stops and
// drops the timer.
void FillTimer::OnEnable() {
    if (!_timer) {
        _timer = std::make_unique<Timer>();
        _timer->OnUpdate([this](float left) { Show(left); }).OnComplete([this] { Completed(); });
    }
}

void FillTimer::OnDestroy() {
    // The display is a child being destroyed with this object, possibly already gone: only
    // the timer is stopped, nothing of the display is touched.
    if (_timer) _timer->StopTimer();
    _onComplete = nullptr;
    _timer.reset();
}

bool FillTimer::IsRunning() const {
    return _timer && _timer->IsPlayed();
}

bool FillTimer::IsShown() const {
    return _parts.parentTimer && _parts.parentTimer->ActiveSelf();
}

void FillTimer::StartTimer(float time, std::function<void()> onComplete) {
    OnEnable();
    // Has to come before the new callback is stored, because StopTimer clears _onComplete. It also
    // puts _shownValue back to -1, so the Show below redraws the digits even if the new count
    // opens on the number last shown.
    StopTimer();
    // The floor of one millisecond keeps _time above zero for the division in Show.
    _time = std::max(time, 1e-3f);
    _onComplete = std::move(onComplete);
    if (_parts.parentTimer) _parts.parentTimer->SetActive(true);
    // Draws the opening state now, with no wedge lit, so the old picture is not left standing
    // until the timer's first update.
    Show(_time);
    _timer->PlayTimer(_time);
}

// Drops the callback without running it: only a count that reaches its end calls back. May be
// called with no count running, as SurveillanceCamera does when first enabled.
void FillTimer::StopTimer() {
    if (_timer) _timer->StopTimer();
    _onComplete = nullptr;
    if (_parts.parentTimer) _parts.parentTimer->SetActive(false);
    _label.clear();
    _shownValue = -1;
    _arc2 = 0.0f;
}

void FillTimer::Show(float left) {
    left = std::max(left, 0.0f);
    // The angle grows as time runs out: with 7.5 s left of 10 it is (1 - 0.75) * 360 = 90 degrees.
    _arc2 = (1.0f - left / _time) * 360.0f;
    // Floor plus one: 2.5 s left shows 3, exactly 2 s also shows 3, and 0 s shows 1, so the
    // display never reads 0.
    const int value = static_cast<int>(std::floor(left)) + 1;
    if (value != _shownValue) {
        _shownValue = value;
        _label = std::to_string(value);
        SetDigits(value);
    }
    // Rounds to the nearest wedge: 90 degrees over 24 wedges lights 6. Without wedges the result
    // is 0 and the loop below does nothing.
    const size_t lit = static_cast<size_t>(
        std::clamp(std::round(_arc2 / 360.0f * static_cast<float>(_parts.wedges.size())), 0.0f,
                   static_cast<float>(_parts.wedges.size())));
    // Lights the first `lit` wedges and darkens the rest, so the fill direction depends on the
    // order of the vector. Only wedges whose state differs are switched, as this runs on each
    // timer update.
    for (size_t i = 0; i < _parts.wedges.size(); ++i) {
        if (engine::SceneObject* w = _parts.wedges[i]; w && w->ActiveSelf() != (i < lit))
            w->SetActive(i < lit);
    }
    FaceCamera();
}

void FillTimer::Completed() {
    // Moved into a local first, so that a callback which calls StopTimer, and so clears
    // _onComplete, does not destroy the function while it is running.
    std::function<void()> done = std::move(_onComplete);
    _onComplete = nullptr;
    if (done) done();
    if (_parts.parentTimer) _parts.parentTimer->SetActive(false);
    _label.clear();
    _shownValue = -1;
}

// Prefers the main character's camera and falls back to the scene's main one. With neither, the
// display keeps its last rotation.
void FillTimer::FaceCamera() {
    if (!_parts.parentTimer) return;
    const engine::SceneCamera* camera = nullptr;
    if (const GameManager* gm = GameManager::Instance(); gm && gm->GetMainCharacter())
        camera = gm->GetMainCharacter()->Camera();
    if (!camera) camera = engine::SceneCamera::Main();
    if (!camera) return;
    engine::Transform& t = _parts.parentTimer->GetTransform();
    const glm::vec3 toCamera = camera->GetTransform().Position() - t.Position();
    // A camera at the display's own position gives no direction to look along, so the rotation is
    // then left alone.
    if (glm::length(toCamera) > 1e-4f) t.SetRotation(engine::LookRotation(toCamera));
}

// Splits the number into tens and ones, 42 into 4 and 2, and switches segment s by bit s of the
// digit's mask. Values above 99 are drawn as 99, while the label keeps the full number.
void FillTimer::SetDigits(int value) {
    value = std::clamp(value, 0, 99);
    // One digit sits in the middle; two share it.
    const float half = kDigitSpacing * 0.5f;
    // For 12 the digits stand at x -0.06 and 0.06; for 7 the ones digit moves to 0 and the tens
    // digit, still at -0.06, has its segments off.
    if (_parts.digits[0]) _parts.digits[0]->SetLocalPosition({-half, 0.0f, 0.0f});
    if (_parts.digits[1])
        _parts.digits[1]->SetLocalPosition({value < 10 ? 0.0f : half, 0.0f, 0.0f});
    const int digits[kDigits] = {value / 10, value % 10};
    for (int d = 0; d < kDigits; ++d) {
        // No leading zero.
        const uint8_t mask = (d == 0 && digits[0] == 0) ? 0 : kSegmentsOf[digits[d]];
        for (int s = 0; s < 7; ++s) {
            if (engine::SceneObject* seg = _parts.segments[d][s]) {
                const bool on = (mask >> s) & 1;
                if (seg->ActiveSelf() != on) seg->SetActive(on);
            }
        }
    }
}

FillTimer* BuildFillTimer(engine::SceneObject& parent, const glm::vec3& localPosition,
                          const glm::vec4& colour) {
    engine::Engine& e = parent.GetEngine();
    // The component sits on this root and only the child display is switched off, so hiding the
    // countdown leaves the component's own object active.
    engine::SceneObject* root = e.CreateObject("FillTimer", &parent.GetTransform());
    auto* timer = root->AddComponent<FillTimer>();
    engine::SceneObject* display = e.CreateObject("Display", &root->GetTransform());
    display->GetTransform().SetLocalPosition(localPosition);
    // It faces the camera with its +Z, which puts its +X on the viewer's left: mirrored, the
    // digits read and the ring fills clockwise.
    display->GetTransform().SetLocalScale({-1.0f, 1.0f, 1.0f});
    FillTimer::Parts parts;
    parts.parentTimer = display;

    // The plate the ring sits on, then the wedges. Meshes lie in the display's XY plane,
    // facing +Z (the camera).
    const glm::mat4 upright = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    {
        // Depth keeps the flat layers apart, from back to front: plate at -0.01, wedges at 0,
        // inner disc at 0.005, digit segments at 0.012.
        engine::Mesh plate = engine::BuildFan(FillTimer::kRadius * 1.08f, 360.0f, 24);
        plate.Transform(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -0.01f)) * upright);
        Piece(*display, "Plate", std::make_shared<engine::Mesh>(std::move(plate)),
              Unlit("FillTimerPlate", {0.08f, 0.08f, 0.1f, 1.0f}));
    }
    auto wedgeMaterial = Unlit("FillTimerFill", colour);
    const float step = 360.0f / FillTimer::kWedges;
    for (int i = 0; i < FillTimer::kWedges; ++i) {
        engine::Mesh wedge = engine::BuildFan(FillTimer::kRadius, step, 2);
        // Clockwise from the top, seen from the camera: the fan's 0 points along -Z, which
        // the upright turn brings to +Y.
        const float a = -(static_cast<float>(i) + 0.5f) * step;
        // The right-hand matrix applies first: stand the wedge up, then roll it about Z. With a
        // step of 15 degrees, wedge 0 rolls by -7.5, wedge 1 by -22.5 and wedge 23 by -352.5. A
        // negative roll leads from +Y towards +X, which the mirror puts on the viewer's right.
        wedge.Transform(glm::rotate(glm::mat4(1.0f), glm::radians(a), glm::vec3(0, 0, 1)) *
                        upright);
        engine::SceneObject& w =
            Piece(*display, "Wedge_" + std::to_string(i),
                  std::make_shared<engine::Mesh>(std::move(wedge)), wedgeMaterial);
        w.SetActive(false);
        parts.wedges.push_back(&w);
    }
    // Digits on a dark disc in the middle, white block segments.
    {
        // Covers the wedges out to 0.2304 m, so of their 0.32 m radius only an outer band of about
        // 0.09 m stays visible.
        engine::Mesh inner = engine::BuildFan(FillTimer::kRadius * 0.72f, 360.0f, 20);
        inner.Transform(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 0.005f)) * upright);
        Piece(*display, "Inner", std::make_shared<engine::Mesh>(std::move(inner)),
              Unlit("FillTimerInner", {0.08f, 0.08f, 0.1f, 1.0f}));
    }
    auto digitMaterial = Unlit("FillTimerDigit", {1, 1, 1, 1});
    const float h = 0.1f, w = 0.075f, t = 0.022f;  // half height, width, stroke (m)
    const auto horizontal = std::make_shared<engine::Mesh>(engine::BuildBox({w, t, 0.004f}));
    const auto vertical = std::make_shared<engine::Mesh>(engine::BuildBox({t, h, 0.004f}));
    // a..g: centre and whether it is horizontal.
    const std::array<std::pair<glm::vec2, bool>, 7> layout{{{{0, h}, true},
                                                            {{w * 0.5f, h * 0.5f}, false},
                                                            {{w * 0.5f, -h * 0.5f}, false},
                                                            {{0, -h}, true},
                                                            {{-w * 0.5f, -h * 0.5f}, false},
                                                            {{-w * 0.5f, h * 0.5f}, false},
                                                            {{0, 0}, true}}};
    for (int d = 0; d < FillTimer::kDigits; ++d) {
        engine::SceneObject* digit =
            e.CreateObject("Digit" + std::to_string(d), &display->GetTransform());
        // SetDigits moves this parent, and the seven segments under it follow.
        parts.digits[d] = &digit->GetTransform();
        for (int s = 0; s < 7; ++s) {
            engine::SceneObject& seg =
                Piece(*digit, "Segment_" + std::to_string(s),
                      layout[s].second ? horizontal : vertical, digitMaterial);
            seg.GetTransform().SetLocalPosition({layout[s].first.x, layout[s].first.y, 0.012f});
            seg.SetActive(false);
            parts.segments[d][s] = &seg;
        }
    }
    display->SetActive(false);
    timer->SetParts(parts);
    return timer;
}

}  // namespace fletch
