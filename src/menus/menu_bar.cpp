/*
 * Slides a strip of menu pages sideways, by swipe or by ChangeMenu, and moves the button bar along
 * with it. Static functions give the resting layout for a page number; PlaceAt applies it at once,
 * while ChangeMenu stores the present layout as the start and the resting one as the target for
 * AdvanceAnimation to blend. A drag halts that blend, moves the strip and highlight directly, and
 * on release goes through ChangeMenu, unless an inner scroll area has claimed the touch.
 */
#include "menus/menu_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TouchInput.h"
#include "ui/ScreenInfo.h"

namespace menus {

namespace {

constexpr float kSelectedY = -66.7f;
constexpr float kRestY = 41.7f;
constexpr float kSelectedScale = 2.3f;
constexpr float kRestScale = 1.8f;
// The highlight moves one button step (262 units) per page.
constexpr float kHighlightStep = 262;

// Guards the table lookups below, which index with page - 1. The tables have five rows, so
// PageCount must not exceed 5 unless they grow too.
int Clamp(int page) { return std::clamp(page, 1, menu_bar::PageCount); }

// Exactly b at the end of a change.
float Lerp(float a, float b, float e) { return e >= 1 ? b : a + (b - a) * e; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Page 3 is the middle of the strip. At a width of 1080, page 1 gives 2160, page 3 gives 0 and
// page 5 gives -2160, which cancels the page's own offset from PlacePages and centres it.
float menu_bar::StripX(int page, float pageWidth) { return static_cast<float>(3 - Clamp(page)) * pageWidth; }

// The entries lie kHighlightStep apart; Drag relies on that spacing, so change both together.
float menu_bar::HighlightX(int page) {
    static const float x[] = {-524, -262, 0, 262, 524};
    return x[Clamp(page) - 1];
}

const char* menu_bar::HighlightColor(int page) {
    static const char* colours[] = {"F4FF56", "1B34FD", "FF2845", "77FF4C", "B558FF"};
    return colours[Clamp(page) - 1];
}

std::array<float, 4> menu_bar::LinesX(int page) {
    static const std::array<float, 4> x[] = {
        {-319.5f, -58, 203.5f, 465},
        {-465, -58, 203.5f, 465},
        {-465, -203.5f, 203.5f, 465},
        {-465, -203.5f, 58, 465},
        {-465, -203.5f, 58, 319.5f},
    };
    return x[Clamp(page) - 1];
}

// Rows are the selected page, columns the buttons. For page 2, the button at index 1 gets x
// -259.64, y -66.7, scale 2.3 and an active child; the other four get y 41.7, scale 1.8 and an
// inactive child.
std::array<ButtonState, 5> menu_bar::ButtonStates(int page) {
    static const float x[5][5] = {
        {-519.28f, -184.28f, 75.36f, 335, 594.64f},
        {-594.64f, -259.64f, 75.36f, 335, 594.64f},
        {-594.64f, -335, 0, 335, 594.64f},
        {-594.64f, -335, -75.36f, 259.64f, 594.64f},
        {-594.64f, -335, -75.36f, 184.28f, 519.28f},
    };
    int p = Clamp(page);
    std::array<ButtonState, 5> states;
    for (int i = 0; i < 5; ++i) {
        bool selected = i == p - 1;
        float s = selected ? kSelectedScale : kRestScale;
        // The y scale is negative: the buttons are drawn mirrored vertically.
        states[i] = ButtonState(x[p - 1][i], selected ? kSelectedY : kRestY, s, -s, s, selected);
    }
    return states;
}

// Takes six hex digits with an optional leading #, and gives white for anything else. "#FF2845"
// becomes red 255/255, green 40/255 and blue 69/255, with alpha 1.
engine::ui::Color menu_bar::ParseColor(const std::string& hex) {
    const engine::ui::Color white{1, 1, 1, 1};
    std::string digits = !hex.empty() && hex[0] == '#' ? hex.substr(1) : hex;
    if (digits.size() != 6) return white;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = HexDigit(digits[i]);
        if (v[i] < 0) return white;
    }
    return {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f, 1};
}

// Computes 1 - (1 - t)^3, quick at first and slow at the end: t = 0.5 already gives 0.875.
float menu_bar::EaseOutCubic(float t) {
    float u = 1 - std::clamp(t, 0.0f, 1.0f);
    return std::clamp(1 - u * u * u, 0.0f, 1.0f);
}

// Tries the reported screen width, then the root canvas, then a fixed 1080.
float menu_bar::PageWidth() const {
    if (ui::ScreenInfo::Width() > 0) return ui::ScreenInfo::Width();
    if (auto* rt = engine::ui::RectTransform::Of(Object())) {
        if (engine::ui::Canvas* canvas = rt->RootCanvas()) return canvas->Size().x;
    }
    return 1080;
}

engine::ui::Image* menu_bar::HighlightImage() const {
    return back_bar ? back_bar->Object()->GetComponent<engine::ui::Image>() : nullptr;
}

void menu_bar::SetButtonChild(int i, bool active) {
    if (!buttons[i]) return;
    if (engine::SceneObject* child = buttons[i]->Object()->Child(0)) child->SetActive(active);
}

void menu_bar::PlaceAt(int page) {
    if (panels) panels->anchoredPosition = {StripX(page, PageWidth()), 0};
    if (back_bar) back_bar->anchoredPosition.x = HighlightX(page);
    if (engine::ui::Image* image = HighlightImage()) image->color = ParseColor(std::string("#") + HighlightColor(page));
    std::array<float, 4> lx = LinesX(page);
    for (int i = 0; i < 4; ++i) {
        if (lines[i]) lines[i]->anchoredPosition.x = lx[i];
    }
    std::array<ButtonState, 5> states = ButtonStates(page);
    for (int i = 0; i < 5; ++i) {
        if (!buttons[i]) continue;
        buttons[i]->anchoredPosition = states[i].pos;
        buttons[i]->localScale = {states[i].scale[0], states[i].scale[1]};
        SetButtonChild(i, states[i].childActive);
    }
}

void menu_bar::PlacePages() {
    float width = PageWidth();
    for (int i = 0; i < PageCount; ++i) {
        if (!pages[i]) continue;
        // Pages sit side by side around page 3: at a width of 1080, page 1 is at -2160 and page 5
        // at 2160. Running this every frame lets the pages follow a changed width.
        pages[i]->anchoredPosition.x = static_cast<float>(i + 1 - 3) * width;
        if (pages[i]->Size().x != width) pages[i]->SetWidth(width);
    }
}

void menu_bar::OnFirstFrame() {
    index_menu = Clamp(index_menu);
    PlacePages();
    PlaceAt(index_menu);
}

// Starts from wherever things are now, so a change during a slide or after a drag continues
// without a jump. Passing the current page is valid and slides everything back into place, which
// EndDrag and CancelDrag depend on.
void menu_bar::ChangeMenu(int newIndex) {
    index_menu = Clamp(newIndex);
    if (panels) startX = panels->anchoredPosition.x;
    targetX = StripX(index_menu, PageWidth());
    if (back_bar) startBarX = back_bar->anchoredPosition.x;
    targetBarX = HighlightX(index_menu);
    if (engine::ui::Image* image = HighlightImage()) {
        startColor = image->color;
        targetColor = ParseColor(std::string("#") + HighlightColor(index_menu));
    }
    std::array<float, 4> lx = LinesX(index_menu);
    for (int i = 0; i < 4; ++i) {
        // A missing line starts at its target, so the arrays hold defined values for it.
        startLinesX[i] = lines[i] ? lines[i]->anchoredPosition.x : lx[i];
        targetLinesX[i] = lx[i];
    }
    std::array<ButtonState, 5> states = ButtonStates(index_menu);
    for (int i = 0; i < 5; ++i) {
        targetButtonsPos[i] = states[i].pos;
        targetButtonsScale[i] = {states[i].scale[0], states[i].scale[1]};
        targetButtonsChildActive[i] = states[i].childActive;
        startButtonsPos[i] = buttons[i] ? buttons[i]->anchoredPosition : targetButtonsPos[i];
        startButtonsScale[i] = buttons[i] ? buttons[i]->localScale : targetButtonsScale[i];
    }
    t = 0;
    isMoving = true;
}

void menu_bar::AdvanceAnimation(float frameSeconds) {
    if (!isMoving) return;
    // t is the share of the move already done: with a duration of 0.5 s, a frame of 0.1 s adds
    // 0.2, which eases to 0.488. A duration of zero or less finishes in one step.
    t = moveDuration > 0 ? std::clamp(t + frameSeconds / moveDuration, 0.0f, 1.0f) : 1.0f;
    float e = t >= 1 ? 1.0f : EaseOutCubic(t);
    if (panels) panels->anchoredPosition = {Lerp(startX, targetX, e), 0};
    if (back_bar) back_bar->anchoredPosition.x = Lerp(startBarX, targetBarX, e);
    if (engine::ui::Image* image = HighlightImage()) {
        image->color = {Lerp(startColor.r, targetColor.r, e), Lerp(startColor.g, targetColor.g, e),
                        Lerp(startColor.b, targetColor.b, e), Lerp(startColor.a, targetColor.a, e)};
    }
    for (int i = 0; i < 4; ++i) {
        if (lines[i]) lines[i]->anchoredPosition.x = Lerp(startLinesX[i], targetLinesX[i], e);
    }
    for (int i = 0; i < 5; ++i) {
        if (!buttons[i]) continue;
        buttons[i]->anchoredPosition = {Lerp(startButtonsPos[i].x, targetButtonsPos[i].x, e),
                                        Lerp(startButtonsPos[i].y, targetButtonsPos[i].y, e)};
        buttons[i]->localScale = {Lerp(startButtonsScale[i].x, targetButtonsScale[i].x, e),
                                  Lerp(startButtonsScale[i].y, targetButtonsScale[i].y, e)};
    }
    if (t < 1) return;
    isMoving = false;
    // Exactly on target, and only now the labels change.
    for (int i = 0; i < 5; ++i) SetButtonChild(i, targetButtonsChildActive[i]);
}

void menu_bar::OnFrame() {
    PlacePages();
    // Touch comes before the animation, so a new drag stops the slide before it can move the strip
    // again, and a release starts its slide in the same frame.
    HandleTouch();
    AdvanceAnimation(static_cast<float>(Time().deltaTime));
}

bool menu_bar::SwipeBlocked() const {
    for (engine::SceneObject* o : blockSwipeObjects) {
        if (o && o->ActiveInHierarchy()) return true;
    }
    return false;
}

void menu_bar::HandleTouch() {
    engine::ui::TouchInput& touches = input ? *input : engine::ui::TouchInput::Global();
    // While blocked, a running drag is cancelled; otherwise the flag is set, so a finger already
    // down when the blocker closes cannot move the pages. Swiping resumes once no touch is left.
    if (SwipeBlocked()) {
        if (isDragging)
            CancelDrag();
        else
            waitForPointerReleaseAfterBlock = true;
        return;
    }
    if (waitForPointerReleaseAfterBlock) {
        if (touches.TouchCount() > 0) return;
        waitForPointerReleaseAfterBlock = false;
    }
    if (touches.TouchCount() == 0) return;
    const engine::ui::Touch& touch = touches.GetTouch(0);
    switch (touch.phase) {
        case engine::ui::TouchPhase::Began:
            // A drag that starts on a control that takes drags (a volume
            // slider) belongs to that control: the pages stay where they are.
            if (DragControlUnder(touch.position)) {
                // With isDragging false, Drag and EndDrag ignore the rest of this touch.
                isDragging = false;
                break;
            }
            // The scroll state belongs to one touch. Without this reset, a direction decided
            // during the previous touch would carry over.
            currentScroll = ScrollUnder(touch.position);
            scrollIsBlocking = false;
            scrollCheckDirectionDone = false;
            BeginDrag(touch.position);
            break;
        case engine::ui::TouchPhase::Moved:
            Drag(touch.position);
            break;
        case engine::ui::TouchPhase::Ended:
        case engine::ui::TouchPhase::Canceled:
            EndDrag(touch.position);
            break;
        case engine::ui::TouchPhase::Stationary:
            break;
    }
}

// Searches all hits in order, so a scroll area is found even when the first hit is outside it.
// Without a scene or manager the result is null, and Drag then moves the pages.
engine::ui::ScrollRect* menu_bar::ScrollUnder(engine::ui::Vector2 point) const {
    engine::Scene* scene = Object()->GetScene();
    engine::SceneManager* manager = scene ? scene->Manager() : nullptr;
    if (!manager) return nullptr;
    for (const engine::ui::UiHit& hit : engine::ui::RaycastAll(*manager, point)) {
        if (!hit.object) continue;
        if (auto* scroll = hit.object->GetComponentInParent<engine::ui::ScrollRect>()) return scroll;
    }
    return nullptr;
}

bool menu_bar::DragControlUnder(engine::ui::Vector2 point) const {
    engine::Scene* scene = Object()->GetScene();
    engine::SceneManager* manager = scene ? scene->Manager() : nullptr;
    if (!manager) return false;
    std::vector<engine::ui::UiHit> hits = engine::ui::RaycastAll(*manager, point);
    if (hits.empty()) return false;
    // Looks at the first hit and its ancestors, unlike ScrollUnder. Scroll areas are passed over
    // because Drag shares the touch with them by direction; counting them here would stop page
    // swipes that start on a list.
    for (engine::SceneObject* o = hits.front().object; o; o = o->Parent()) {
        for (size_t i = 0; i < o->ComponentCount(); ++i) {
            engine::Component* c = o->ComponentAt(i);
            auto* handler = dynamic_cast<engine::ui::PointerHandler*>(c);
            if (!handler || !c->IsActiveAndEnabled() || dynamic_cast<engine::ui::ScrollRect*>(c)) continue;
            if (handler->TakesDrags()) return true;
        }
    }
    return false;
}

// Freezes a running slide where it stands and takes that as the origin. Drag adds the whole finger
// offset to these values rather than adding up small steps.
void menu_bar::BeginDrag(engine::ui::Vector2 p) {
    isDragging = true;
    isMoving = false;
    t = 0;
    touchStart = p;
    dragStartPanelX = panels ? panels->anchoredPosition.x : 0;
    dragStartBarX = back_bar ? back_bar->anchoredPosition.x : 0;
}

void menu_bar::Drag(engine::ui::Vector2 p) {
    if (!isDragging) return;
    float dx = p.x - touchStart.x;
    float dy = p.y - touchStart.y;
    if (currentScroll && !scrollCheckDirectionDone) {
        // Decided once, on the first move, and kept for the whole touch. On a vertical list, dx 3
        // and dy 10 give the touch to the list, while dx 10 and dy 3 move the pages. An area that
        // scrolls both ways takes the touch whatever its direction.
        scrollCheckDirectionDone = true;
        bool h = currentScroll->horizontal, v = currentScroll->vertical;
        if (h && v)
            scrollIsBlocking = true;
        else if (v)
            scrollIsBlocking = std::fabs(dy) > std::fabs(dx);
        else if (h)
            scrollIsBlocking = std::fabs(dx) > std::fabs(dy);
    }
    if (scrollIsBlocking) return;
    // The first and last page do not follow a pull towards a neighbour they lack.
    if (index_menu == 1 && dx > 0) dx = 0;
    if (index_menu == PageCount && dx < 0) dx = 0;
    if (panels) panels->anchoredPosition = {dragStartPanelX + dx, 0};
    // The highlight runs against the strip, one button step per page width: at 1080, a dx of -540
    // moves it by +131.
    if (back_bar) back_bar->anchoredPosition.x = dragStartBarX + dx * (-kHighlightStep / PageWidth());
}

void menu_bar::EndDrag(engine::ui::Vector2 p) {
    if (!isDragging) return;
    isDragging = false;
    if (scrollIsBlocking) {
        scrollIsBlocking = false;
        currentScroll = nullptr;
        return;
    }
    float dx = p.x - touchStart.x;
    int page = index_menu;
    // A swipe moves at most one page, however long it is. From page 2 with a sensitivity of 100, a
    // dx of -150 leads to page 3, while -60 keeps page 2 and ChangeMenu slides it back.
    if (std::fabs(dx) >= swipeSensitivity) {
        if (dx < 0 && index_menu < PageCount) page = index_menu + 1;
        if (dx > 0 && index_menu > 1) page = index_menu - 1;
    }
    ChangeMenu(page);
    currentScroll = nullptr;
}

void menu_bar::CancelDrag() {
    isDragging = false;
    currentScroll = nullptr;
    scrollIsBlocking = false;
    scrollCheckDirectionDone = false;
    // The finger may still be down, so HandleTouch must see it lifted before another drag can
    // begin.
    waitForPointerReleaseAfterBlock = true;
    ChangeMenu(index_menu);
}

void menu_bar::RemapReferences(const engine::ObjectMap& map) {
    panels = map.Map(panels);
    back_bar = map.Map(back_bar);
    for (auto& l : lines) l = map.Map(l);
    for (auto& b : buttons) b = map.Map(b);
    for (auto& p : pages) p = map.Map(p);
    for (auto& o : blockSwipeObjects) o = map.Map(o);
    // This pointer belongs to a touch in progress and is not remapped; Drag reads null as no
    // scroll area.
    currentScroll = nullptr;
}

}  // namespace menus
