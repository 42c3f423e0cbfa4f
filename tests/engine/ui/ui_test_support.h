/*
 * Runs a real engine without a window loop of its own: tests queue pointer events, step frames by
 * hand and then measure what was drawn. The fixture makes a fresh engine for each test, and queued
 * input takes effect only in a following Step. Geometry::Of copies the draw data of the last build
 * into plain vectors, so take it after a Step; its measuring methods then work on that copy alone.
 */
#pragma once
// A small engine with the interface system for the interface tests, finger helpers and a copy of
// the geometry the interface built (read from its Dear ImGui draw data).

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <glm/vec2.hpp>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace engine::testing_ui {

constexpr float kFrame = 1.0f / 60.0f;

class UiTest : public ::testing::Test {
protected:
    // A test may call this again for another screen size. That replaces the engine, so ui is
    // fetched anew and pointers into the earlier engine must no longer be used.
    void MakeEngine(int width = 540, int height = 960) {
        EngineConfig config;
        config.screenWidth = width;
        config.screenHeight = height;
        engine = std::make_unique<Engine>(config);
        ui = &UiSystem::Get(*engine);
    }
    void SetUp() override { MakeEngine(); }

    Canvas* MakeCanvas(const char* name = "Canvas", int sortOrder = 0) {
        return CreateCanvas(*engine, name, sortOrder);
    }
    void Down(glm::vec2 p) { engine->QueuePointer({PointerAction::Down, p}); }
    void Up(glm::vec2 p) { engine->QueuePointer({PointerAction::Up, p}); }
    void MoveTo(glm::vec2 p) { engine->QueuePointer({PointerAction::Move, p}); }
    void Step() { engine->Step(kFrame); }
    // The Step between press and release puts them in separate frames, so one tap takes two
    // frames.
    void Tap(glm::vec2 p) {
        Down(p);
        Step();
        Up(p);
        Step();
    }

    std::unique_ptr<Engine> engine;
    UiSystem* ui = nullptr;
};

// Colour channels are unpacked to 0..255 each.
struct Vertex {
    glm::vec2 pos;
    unsigned alpha;
    unsigned r, g, b;
};

// Every vertex and triangle the last build produced.
struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<int> triangles;  // vertex indices, three per triangle

    static Geometry Of(UiSystem& ui) {
        Geometry g;
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(ui.Context());
        const ImDrawData* data = ImGui::GetDrawData();
        // Draw data is null until a first frame has been rendered; the result is then empty.
        for (int l = 0; data && l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                // Indices count from the start of their own draw list. Adding the vertices
                // gathered so far makes them global: after a list of 100 vertices, index 3 at
                // offset 0 becomes 103. This must run before the list's own vertices are appended,
                // or the base would be too large.
                for (unsigned i = 0; i < cmd.ElemCount; ++i)
                    g.triangles.push_back(static_cast<int>(g.vertices.size() + cmd.VtxOffset +
                                                           list->IdxBuffer[cmd.IdxOffset + i]));
            }
            for (const ImDrawVert& v : list->VtxBuffer) {
                const ImU32 c = v.col;
                g.vertices.push_back({{v.pos.x, v.pos.y},
                                      (c >> IM_COL32_A_SHIFT) & 0xFF,
                                      (c >> IM_COL32_R_SHIFT) & 0xFF,
                                      (c >> IM_COL32_G_SHIFT) & 0xFF,
                                      (c >> IM_COL32_B_SHIFT) & 0xFF});
            }
        }
        ImGui::SetCurrentContext(previous);
        return g;
    }

    // Area of the triangles whose corners are all at least this opaque (the smoothed rims of
    // shapes fade to 0 and drop out).
    float OpaqueArea(unsigned minAlpha = 250) const {
        float area = 0;
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            const Vertex& a = vertices[triangles[i]];
            const Vertex& b = vertices[triangles[i + 1]];
            const Vertex& c = vertices[triangles[i + 2]];
            if (a.alpha < minAlpha || b.alpha < minAlpha || c.alpha < minAlpha) continue;
            const glm::vec2 u = b.pos - a.pos, v = c.pos - a.pos;
            // Half the cross product of two edges; the absolute value makes winding irrelevant.
            // Edges (10, 0) and (0, 4) give 20. Overlapping triangles count twice.
            area += 0.5f * std::abs(u.x * v.y - u.y * v.x);
        }
        return area;
    }

    // Bounds of the vertices at least this opaque.
    UiRect Bounds(unsigned minAlpha = 250) const {
        glm::vec2 lo(FLT_MAX), hi(-FLT_MAX);
        for (const Vertex& v : vertices)
            if (v.alpha >= minAlpha) {
                lo = glm::min(lo, v.pos);
                hi = glm::max(hi, v.pos);
            }
        // The limits are still crossed when no vertex was opaque enough.
        if (lo.x > hi.x) return {};
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }

    unsigned MaxAlpha() const {
        unsigned a = 0;
        for (const Vertex& v : vertices) a = std::max(a, v.alpha);
        return a;
    }
};

}  // namespace engine::testing_ui
