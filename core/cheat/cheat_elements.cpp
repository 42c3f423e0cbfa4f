/*
 * Draws the cheat menu's elements with Dear ImGui and sorts items into nested groups by their
 * path. A draw pass goes from a window through its groups to the single items, handing the same
 * DrawContext down; a clicked button only queues its action there, for the caller to run
 * afterwards. Bodies own their elements, while a window also keeps plain pointers to its groups,
 * keyed by path, so a group has to live as long as its window.
 */
#include "core/cheat/cheat_elements.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace fletch::cheat {
namespace {

constexpr float kBaseFontPixels = 13.0f;   // the overlay's text size at scale 1
constexpr float kWindowMargin = 8.0f;      // pixels at scale 1, from the screen's top left
constexpr float kMinWindowWidth = 240.0f;  // pixels at scale 1, so short menus stay tappable

// Font size relative to the base: a 26-pixel font gives 2, so the 8-pixel margin becomes 16.
float PixelScale() {
    return ImGui::GetFontSize() / kBaseFontPixels;
}

void DrawBody(const ElementList& body, DrawContext& context) {
    for (size_t i = 0; i < body.size(); ++i) {
        CheatMenuElement& e = *body[i];
        if (!e.IsActive()) continue;
        // The index tells apart items with equal labels. It counts hidden elements too, so hiding
        // one does not change the ImGui IDs of those after it.
        ImGui::PushID(static_cast<int>(i));
        e.Draw(context);
        ImGui::PopID();
    }
}

}  // namespace

void Group::Add(std::unique_ptr<CheatMenuElement> element) {
    if (element) _body.push_back(std::move(element));
}

void Group::Draw(DrawContext& context) {
    const ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_Framed;
    if (ImGui::TreeNodeEx(_path.c_str(), flags, "%s", _title.c_str())) {
        DrawBody(_body, context);
        ImGui::TreePop();
    }
}

void Window::Add(std::unique_ptr<CheatMenuElement> element) {
    if (element) _body.push_back(std::move(element));
}

void Window::AddToGroup(std::string_view path, std::unique_ptr<CheatMenuElement> element) {
    if (!element) return;
    std::string running;
    Group* previous = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        // For "/A/B/Go.button" the segments are "", "A", "B" and "Go.button", and running grows to
        // "/A", then "/A/B". At the last segment the clamp puts slash at the path's end, so start
        // passes it and the loop stops.
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment.find('.') != std::string_view::npos) continue;
        running += '/';
        running += segment;
        Group* group = FindGroup(running);
        if (!group) {
            auto made = std::make_unique<Group>();
            group = made.get();
            group->Init(running);
            group->SetTitle(std::string(segment));
            _body.push_back(std::move(made));
            _groups.emplace(running, group);
            if (previous) {
                // Made in the window's body, then moved into the enclosing group's.
                previous->Add(std::move(_body.back()));
                // The move left a null pointer here, which DrawBody would dereference.
                _body.pop_back();
            }
        }
        previous = group;
    }
    // A path with no group segment at all lands in the window itself.
    if (previous)
        previous->Add(std::move(element));
    else
        Add(std::move(element));
}

Group* Window::FindGroup(std::string_view path) const {
    const auto it = _groups.find(path);
    return it == _groups.end() ? nullptr : it->second;
}

void Window::Draw(DrawContext& context) {
    const float s = PixelScale();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float margin = kWindowMargin * s;
    // At least 1 pixel, so a tiny or zero-sized display gives no negative limit.
    const ImVec2 maxSize(std::max(display.x - 2 * margin, 1.0f),
                         std::max(display.y - 2 * margin, 1.0f));
    ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(kMinWindowWidth * s, maxSize.x), 0.0f),
                                        maxSize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings;
    // End is due even when Begin returns false.
    if (ImGui::Begin(_title.c_str(), nullptr, flags)) DrawBody(_body, context);
    ImGui::End();
}

void Button::Init(std::string text, CheatAction action) {
    _text = std::move(text);
    _button = std::move(action);
}

void Button::Click() const {
    if (_button) _button();
}

void Button::Draw(DrawContext& context) {
    // As wide as the window: an easier target for a finger.
    if (ImGui::Button(_text.c_str(), ImVec2(-FLT_MIN, 0.0f)) && _button)
        context.clicked.push_back(_button);
    // ImGui reports the rectangle of the last submitted item, so this has to follow the button
    // directly.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    _rect = {{min.x, min.y}, {max.x, max.y}};
    _drawn = true;
}

void Space::Draw(DrawContext&) {
    ImGui::Dummy(ImVec2(0.0f, _height * PixelScale()));
}

void Title::Draw(DrawContext&) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.85f, 0.35f, 1.0f));
    // Unformatted, so a % in a title is printed as it is.
    ImGui::TextUnformatted(_title.c_str());
    ImGui::PopStyleColor();
}

}  // namespace fletch::cheat
