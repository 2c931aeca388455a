#pragma once
// A headless UI on a manual clock: a scene with a scaled canvas and an event
// system, and helpers to add elements and feed fingers.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"

namespace uitest {

class UiFixture : public ::testing::Test {
protected:
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::ui::TouchInput input;
    engine::SceneObject* canvas = nullptr;

    void SetUp() override {
        // Input is read at the start of each frame, before the objects run.
        loop.AddHandler(engine::FramePhase::Poll, [this] { input.BeginFrame(); });
        engine::ui::Screen::SetSize(1080, 1920);
        canvas = scenes.ActiveScene().CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 1;
        auto* events = scenes.ActiveScene().CreateObject("EventSystem")->AddComponent<engine::ui::EventSystem>();
        events->input = &input;
    }

    // A child element centred at `center` (canvas units from the parent's
    // centre) with the given size.
    engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 center,
                                 engine::ui::Vector2 size) {
        engine::SceneObject* o = parent->CreateChild(name);
        auto* rt = o->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return o;
    }
    engine::SceneObject* ImageElement(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 center,
                                      engine::ui::Vector2 size) {
        engine::SceneObject* o = Element(parent, name, center, size);
        o->AddComponent<engine::ui::Image>();
        return o;
    }

    void Frame(double seconds = 1.0 / 60) {
        clock.Advance(seconds);
        loop.RunFrame();
    }
    // Window pixels (y up) of a point given in canvas units from the canvas centre.
    engine::ui::Vector2 Screen(engine::ui::Vector2 canvasPoint) const {
        float s = canvas->GetComponent<engine::ui::Canvas>()->ScaleFactor();
        return {engine::ui::Screen::Width() / 2.0f + canvasPoint.x * s, engine::ui::Screen::Height() / 2.0f + canvasPoint.y * s};
    }
    void Tap(engine::ui::Vector2 canvasPoint) {
        input.FeedMouseDown(Screen(canvasPoint));
        input.FeedMouseUp(Screen(canvasPoint));
        Frame();
        Frame();
    }
    void Drag(engine::ui::Vector2 from, engine::ui::Vector2 to, int steps) {
        input.FeedFingerDown(1, Screen(from));
        Frame();
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / steps;
            input.FeedFingerMove(1, Screen({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
            Frame();
        }
        input.FeedFingerUp(1, Screen(to));
        Frame();
    }
};

}  // namespace uitest
