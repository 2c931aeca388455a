#pragma once
// The main menu's page strip and bottom bar. Five full-screen pages lie side
// by side in one strip; a tap on a bar button (ChangeMenu) or a horizontal
// swipe slides the strip to a page while the bar follows: a coloured
// highlight slides under the selected button, that button grows and drops
// with its label shown, and the four separator lines make room for it.
//
// A swipe that starts on a scrolling list that takes the gesture, or that
// happens while one of blockSwipeObjects is active, does not change pages.
// Only the first touch counts (the mouse of a desktop window is one finger).
//
// Lives with the menu scene; main loop only (per-frame update). The pointers
// are scene references, not owned; a missing one is skipped.
#include <array>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Image;
class RectTransform;
class ScrollRect;
class TouchInput;
}  // namespace engine::ui

namespace menus {

// Where one bar button rests for a page.
struct ButtonState {
    engine::ui::Vector2 pos;
    float scale[3] = {1, 1, 1};
    bool childActive = false;
    ButtonState() = default;
    ButtonState(float x, float y, float sx, float sy, float sz, bool child)
        : pos{x, y}, scale{sx, sy, sz}, childActive(child) {}
};

class menu_bar : public engine::CopyableComponent<menu_bar> {
public:
    static constexpr int PageCount = 5;

    int index_menu = 3;
    engine::ui::RectTransform* panels = nullptr;
    engine::ui::RectTransform* back_bar = nullptr;
    std::array<engine::ui::RectTransform*, 4> lines{};
    std::array<engine::ui::RectTransform*, 5> buttons{};
    // The five pages in the strip, left to right; each frame page i is kept at
    // x = (i - 3) x page width and as wide as the page, so a screen wider than
    // the reference still shows exactly one page. Entries may be absent.
    std::array<engine::ui::RectTransform*, 5> pages{};
    float moveDuration = 0.5f;
    float swipeSensitivity = 120;
    std::vector<engine::SceneObject*> blockSwipeObjects;
    // The touches read each frame; the process-wide input when null.
    engine::ui::TouchInput* input = nullptr;

    // Drag state.
    bool isDragging = false;
    engine::ui::Vector2 touchStart;
    float dragStartPanelX = 0;
    float dragStartBarX = 0;
    engine::ui::ScrollRect* currentScroll = nullptr;
    bool scrollIsBlocking = false;
    bool scrollCheckDirectionDone = false;
    bool waitForPointerReleaseAfterBlock = false;

    // Animation state.
    bool isMoving = false;
    float t = 0;
    float startX = 0, targetX = 0;
    float startBarX = 0, targetBarX = 0;
    std::array<float, 4> startLinesX{}, targetLinesX{};
    std::array<engine::ui::Vector2, 5> startButtonsPos{}, targetButtonsPos{};
    std::array<engine::ui::Vector2, 5> startButtonsScale{}, targetButtonsScale{};
    std::array<bool, 5> targetButtonsChildActive{};
    engine::ui::Color startColor, targetColor;

    // Targets of a page (1..5; others are clamped).
    static float StripX(int page, float pageWidth);
    static float HighlightX(int page);
    static const char* HighlightColor(int page);
    static std::array<float, 4> LinesX(int page);
    static std::array<ButtonState, 5> ButtonStates(int page);
    // "#RRGGBB" read as an opaque colour; white when the text does not parse.
    static engine::ui::Color ParseColor(const std::string& hex);
    static float EaseOutCubic(float t);

    // Selects a page (clamped to 1..5) and animates everything to its targets.
    void ChangeMenu(int newIndex);
    // The page width: the canvas width in UI units.
    float PageWidth() const;

    void OnFirstFrame() override;
    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

private:
    engine::ui::Image* HighlightImage() const;
    bool SwipeBlocked() const;
    void HandleTouch();
    void AdvanceAnimation(float frameSeconds);
    void PlaceAt(int page);
    engine::ui::ScrollRect* ScrollUnder(engine::ui::Vector2 point) const;
    // True when the element under the finger (or one of its parents) takes
    // drags itself, a slider for one; scrolling lists are handled apart.
    bool DragControlUnder(engine::ui::Vector2 point) const;
    void BeginDrag(engine::ui::Vector2 p);
    void Drag(engine::ui::Vector2 p);
    void EndDrag(engine::ui::Vector2 p);
    void CancelDrag();
    void SetButtonChild(int i, bool active);
    void PlacePages();
};

}  // namespace menus
