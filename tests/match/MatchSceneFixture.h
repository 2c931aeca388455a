#pragma once
// The match scene "Gameplay" built by its scene data and run headless on a
// manual clock at 1080x1920, with a silent recording audio device. What the
// scene draws is read back from its objects: which card face each image
// shows, the children of each hand, the table cards, markers and panels.
// Fingers go in through touch input and the event system.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "art/ArtLibrary.h"
#include "client/match/GameplayLinks.h"
#include "client/match/GameplayManager.h"
#include "client/match/HokmGameplayUI.h"
#include "client/match/TapPoint.h"
#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/PlatformBridge.h"
#include "engine/SceneManager.h"
#include "engine/ui/AudioDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TouchInput.h"
#include "net/Transport.h"
#include "protocol/GameplayLoadData.h"
#include "scenes/GameplayScene.h"

namespace matchtest {

class MatchSceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        protocol::GameplayLoadData::Reset();
        client::match::GameplayLinks::Reset();
        client::match::GameplayLinks::selectedCard = [this] { return selectedCard; };
        client::match::GameplayLinks::selectedTable = [this] { return selectedTable; };
        engine::ui::AudioDevice::Install(&audio);
        engine::PlatformBridge::Install(&bridge);
        engine::ui::Screen::SetSize(1080, 1920);
        transport.Attach(loop);
        loop.AddHandler(engine::FramePhase::Poll, [this] { input.BeginFrame(); });
        engine::SceneObject* events = scenes.ActiveScene().CreateObject("EventSystem");
        events->AddComponent<engine::ui::EventSystem>()->input = &input;
        scenes.MarkPersistent(events);
        scenes.Register(scenes::GameplayScene::kName, [this](engine::Scene& s) { scenes::GameplayScene::Build(s, art); });
    }

    void TearDown() override {
        loop.Routines().StopAll();
        transport.Detach();
        engine::ui::AudioDevice::Install(nullptr);
        engine::PlatformBridge::Install(nullptr);
        client::match::GameplayLinks::Reset();
        protocol::GameplayLoadData::Reset();
    }

    client::match::HokmGameplayUI& View() { return *client::match::HokmGameplayUI::Instance; }
    client::match::GameplayManager& Manager() { return *client::match::GameplayManager::Instance; }

    // Frames at the current time until every byte sent has arrived.
    void Settle() {
        for (int i = 0; i < 3000; ++i) {
            loop.RunFrame();
            if (transport.bytesSent == transport.bytesReceived && !transport.HasQueuedOutput()) return;
            transport.WaitForTraffic(0.001);
        }
    }
    // n frames of dt game seconds each, the network settled after each.
    void Frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(dt);
            Settle();
        }
    }

    // ---- what is drawn ----

    // The card id an image shows in the selected design, -1 for a back or
    // anything that is not a face.
    int FaceOf(const engine::ui::Image* image) {
        if (!image || !image->sprite.Valid()) return -1;
        int design = selectedCard >= 2 && selectedCard <= 5 ? selectedCard : 1;
        std::map<engine::ui::TextureId, int>& faces = faceIds_[design];
        if (faces.empty())
            for (int id = 0; id < 52; ++id) faces[art.CardFace(design, id).texture] = id;
        auto it = faces.find(image->sprite.texture);
        return it == faces.end() ? -1 : it->second;
    }
    // The faces of the own hand in the order drawn (child order).
    std::vector<int> OwnHandDrawn() {
        std::vector<int> ids;
        engine::SceneObject* hand = View().handParents[0];
        for (size_t i = 0; i < hand->ChildCount(); ++i)
            ids.push_back(FaceOf(hand->Child(i)->GetComponent<engine::ui::Image>()));
        return ids;
    }
    int HandSize(int localSeat) { return static_cast<int>(View().handParents[localSeat]->ChildCount()); }
    static int ActiveChildren(engine::SceneObject* root) {
        int n = 0;
        for (size_t i = 0; i < root->ChildCount(); ++i) n += root->Child(i)->ActiveSelf() ? 1 : 0;
        return n;
    }
    // Every card face shown anywhere in the scene (live images only).
    std::vector<int> FacesShown() {
        std::vector<int> shown;
        scenes.ActiveScene().Walk([&](engine::SceneObject& o) {
            auto* image = o.GetComponent<engine::ui::Image>();
            if (!image || !o.IsLive() || !image->Enabled()) return;
            if (int id = FaceOf(image); id >= 0) shown.push_back(id);
        });
        return shown;
    }
    // The first live object of that name in the scene, nullptr when none.
    engine::SceneObject* Named(const std::string& name) {
        engine::SceneObject* found = nullptr;
        scenes.ActiveScene().Walk([&](engine::SceneObject& o) {
            if (!found && o.IsLive() && o.Name() == name) found = &o;
        });
        return found;
    }
    // The screen bounds of an object's rectangle (turns included).
    static engine::ui::Rect ScreenBounds(engine::SceneObject* object) {
        auto* rt = engine::ui::RectTransform::Of(object);
        if (!rt) return {};
        engine::ui::Rect r = rt->LocalRect();
        engine::ui::Matrix2D m = rt->LocalToScreen();
        engine::ui::Vector2 corners[4] = {m.Apply({r.x, r.y}), m.Apply({r.XMax(), r.y}), m.Apply({r.x, r.YMax()}),
                                          m.Apply({r.XMax(), r.YMax()})};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const auto& c : corners) {
            x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    static bool Overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
        return a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax();
    }
    // Names of the sounds played, in order.
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const auto& c : audio.calls)
            if (c.what == "oneshot" || c.what == "play") names.push_back(c.clip);
        return names;
    }
    std::vector<client::match::HandCardView> Clickable() {
        std::vector<client::match::HandCardView> out;
        for (const auto& c : View().myHandCards)
            if (c.button && c.button->IsInteractable()) out.push_back(c);
        return out;
    }

    // ---- fingers ----

    // A finger down and up on the object, as a person taps; false when unreachable.
    bool Tap(engine::SceneObject* object) {
        engine::ui::Vector2 p;
        if (!client::match::TapPoint(scenes, object, p)) return false;
        input.FeedFingerDown(1, p);
        Frames(1);
        input.FeedFingerUp(1, p);
        Frames(1);
        return true;
    }

    int selectedCard = 1;
    int selectedTable = 1;
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    net::Transport transport;
    engine::SceneManager scenes{loop};
    engine::ui::TouchInput input;
    art::ArtLibrary art;
    engine::ui::RecordingAudioDevice audio;
    engine::RecordingPlatformBridge bridge;

private:
    std::map<int, std::map<engine::ui::TextureId, int>> faceIds_;
};

}  // namespace matchtest
