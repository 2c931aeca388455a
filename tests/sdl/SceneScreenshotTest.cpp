// A scene of UI objects (canvas, texts, an image with a card face) drawn in a
// real window through the UI renderer, saved as PNG with the test output; the
// text and card pixels must fall inside their elements' rectangles. Also the
// window's mouse reaching touch input as one finger.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "art/ArtLibrary.h"
#include "art/CardArt.h"
#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/desktop/DesktopAlertView.h"
#include "engine/SceneManager.h"
#include "engine/sdl/SdlWindow.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextureStore.h"
#include "engine/ui/TouchInput.h"
#include "engine/ui/UiRenderer.h"

namespace {

class SceneScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The window draws from the process-wide texture store: start it empty,
        // as in a new process, so that textures an earlier test of this
        // process left under the same names (an app's deck faces as
        // "card/1/...") are not drawn instead of this test's own.
        engine::ui::TextureStore::Global().Clear();
        engine::sdl::WindowOptions options;
        options.width = 540;
        options.height = 960;
        options.resizable = false;
        options.softwareRenderer = true;
        std::string error;
        ASSERT_TRUE(window.Open(options, error)) << error;
        window.PollEvents();  // sets the screen size from the window
        ASSERT_EQ(engine::ui::Screen::Width(), 540);
        engine::ui::TouchInput::Global().Reset();
    }
    void TearDown() override {
        engine::ui::TouchInput::Global().Reset();
        window.Close();
    }

    engine::SceneObject* Element(engine::SceneObject* parent, const std::string& name, engine::ui::Vector2 at,
                                 engine::ui::Vector2 size) {
        engine::SceneObject* o = parent->CreateChild(name);
        auto* rt = o->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = at;
        rt->sizeDelta = size;
        return o;
    }
    engine::ui::Text* Label(engine::SceneObject* parent, const std::string& name, const std::string& text,
                        engine::ui::Vector2 at) {
        // Position and size are in canvas units. The labels' centres lie 250 units apart and each
        // box is 160 tall, so boxes never overlap and one label's ink can't count for another.
        auto* t = Element(parent, name, at, {900, 160})->AddComponent<engine::ui::Text>();
        t->text = text;
        t->fontSize = 80;
        t->alignment = engine::ui::TextAlignment::MiddleCenter;
        t->color = {1, 1, 1, 1};
        return t;
    }
    // An element's rectangle in window pixels from the top-left.
    static engine::ui::Rect WindowRect(engine::SceneObject* o) {
        // ScreenBounds measures y upwards from the bottom, while the PNG's rows run downwards. A
        // rectangle whose YMax is 389 in a window 960 high therefore starts at row 571.
        engine::ui::Rect r = o->GetComponent<engine::ui::RectTransform>()->ScreenBounds();
        return {r.x, engine::ui::Screen::Height() - r.YMax(), r.width, r.height};
    }

    engine::sdl::SdlWindow window;
};

TEST_F(SceneScreenshot, TextsAndCardOfASceneLandInsideTheirElements) {
    engine::ManualClock clock;
    engine::MainLoop loop(clock);
    engine::SceneManager scenes(loop);
    art::ArtLibrary art;
    art.SetDeckFiles({});  // the generated faces, drawn at their own size
    engine::SceneObject* canvas = scenes.ActiveScene().CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::UiScaler>();
    scaler->referenceResolution = {1080, 1920};
    // Width and height give the same scale here, 540/1080 = 960/1920 = 0.5, so the match setting
    // doesn't change the layout.
    scaler->matchWidthOrHeight = 1;
    auto* background = Element(canvas, "Background", {0, 0}, {1080, 1920})->AddComponent<engine::ui::Image>();
    // About 20, 77, 51 in bytes, well under the 160 that counts as light below, so the backdrop
    // adds nothing to the pixel counts.
    background->color = {0.08f, 0.3f, 0.2f, 1};
    std::vector<engine::SceneObject*> labels = {
        Label(canvas, "Restart", "شروع دوباره", {0, 700})->Object(),
        Label(canvas, "Score", "امتیاز 12", {0, 450})->Object(),
        Label(canvas, "Suits", "♠ ♥ ♦ ♣", {0, 200})->Object(),
    };
    engine::SceneObject* card = Element(canvas, "Card", {0, -350}, {240, 336});
    // The index is suit times 13 plus rank, here 50. The comparison with the art further down must
    // use the same arguments.
    card->AddComponent<engine::ui::Image>()->sprite = art.CardFace(1, 13 * 3 + 11);  // King of Spades

    // Time comes from the manual clock, so the frame doesn't depend on how fast the machine runs.
    // The frame runs before Build turns the scene into draw commands.
    clock.Advance(1.0 / 60);
    loop.RunFrame();
    engine::ui::DrawList list;
    engine::ui::UiRenderer::Build(scenes, list);
    const char* outDir = std::getenv("TEST_OUTPUT_DIR");
    // An empty variable counts as unset and falls back to the directory compiled in.
    std::string dir = outDir && *outDir ? outDir : HOKM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    std::string path = dir + "/scene_persian_labels_card.png";
    // A picture left by an earlier run could otherwise be loaded as if this run had written it.
    std::filesystem::remove(path);
    window.Renderer().RequestScreenshot(path);
    window.Renderer().Draw(list);
    ASSERT_TRUE(window.Renderer().lastScreenshotOk) << window.Renderer().lastScreenshotError;

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    // RGBA32 puts the bytes in the order R, G, B, A on either endianness, which the offsets 0 to 2
    // and the step of 4 rely on. Rows are stepped by pitch because they may be padded.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    // All three channels must pass, so white text and card paper count, while saturated colours
    // and the darker part of smoothed edges don't.
    auto light = [&](int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * 4;
        return p[0] > 160 && p[1] > 160 && p[2] > 160;
    };
    std::vector<engine::ui::Rect> boxes;
    for (engine::SceneObject* l : labels) boxes.push_back(WindowRect(l));
    engine::ui::Rect cardBox = WindowRect(card);
    EXPECT_NEAR(cardBox.width, 120, 0.5);
    int stray = 0;
    std::vector<int> inside(boxes.size(), 0);
    int cardLight = 0;
    for (int y = 0; y < shot->h; ++y) {
        for (int x = 0; x < shot->w; ++x) {
            if (!light(x, y)) continue;
            // Tests the pixel's centre, so a pixel cut by a box edge belongs to the side holding
            // its middle.
            engine::ui::Vector2 p{x + 0.5f, y + 0.5f};
            bool covered = false;
            for (size_t i = 0; i < boxes.size(); ++i) {
                if (boxes[i].Contains(p)) {
                    ++inside[i];
                    covered = true;
                }
            }
            if (cardBox.Contains(p)) {
                ++cardLight;
                covered = true;
            }
            if (!covered) ++stray;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_GT(inside[i], 200) << labels[i]->Name();
    // Shown at its own size, the card matches its art pixel for pixel, the
    // right way up (its index in the top-left corner).
    art::Bitmap face = art::CardArt::Face(1, 13 * 3 + 11);
    int mismatched = 0;
    // Samples every second pixel and leaves out a border of 2. A 120 by 168 face gives at most 82
    // * 58 = 4756 samples, of which fewer than 20 may differ.
    for (int y = 2; y < face.Height() - 2; y += 2) {
        for (int x = 2; x < face.Width() - 2; x += 2) {
            art::Rgba want = face.At(x, y);
            // Pixels that aren't fully opaque are blended with the background, so their colour on
            // screen can't equal the art's.
            if (want.a != 255) continue;
            const Uint8* got = static_cast<const Uint8*>(shot->pixels) +
                               (int(cardBox.y) + y) * shot->pitch + (int(cardBox.x) + x) * 4;
            if (std::abs(got[0] - want.r) > 8 || std::abs(got[1] - want.g) > 8 || std::abs(got[2] - want.b) > 8)
                ++mismatched;
        }
    }
    EXPECT_LT(mismatched, 20);
    // Half the card's area, 10080 of its 20160 pixels, has to be light.
    EXPECT_GT(cardLight, 120 * 168 / 2) << "the card's white paper";
    EXPECT_EQ(stray, 0);
    SDL_FreeSurface(shot);
}

// The desktop alert is drawn over the scene as a modal with its one button.
TEST_F(SceneScreenshot, AlertModalShowsItsTextsAndButton) {
    engine::desktop::DesktopPlatformBridge bridge;
    engine::desktop::DesktopAlertView view(bridge);
    bridge.ShowAlert("خطا", "ارتباط با سرور قطع شد", "شروع دوباره", [] {});
    engine::ui::DrawList list;
    // No scene or canvas is involved, so the list gets its size by hand. It has to match the
    // window and the size passed to ButtonRect below.
    list.screenWidth = 540;
    list.screenHeight = 960;
    list.clearColor = {0.9f, 0.9f, 0.9f, 1};
    view.AppendCommands(list);
    const char* outDir = std::getenv("TEST_OUTPUT_DIR");
    std::string dir = outDir && *outDir ? outDir : HOKM_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    std::string path = dir + "/desktop_alert.png";
    window.Renderer().RequestScreenshot(path);
    window.Renderer().Draw(list);
    ASSERT_TRUE(window.Renderer().lastScreenshotOk);
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // White button text on the green button.
    engine::ui::Rect button = view.ButtonRect(540, 960);
    int white = 0;
    for (int y = int(button.y); y < int(button.YMax()); ++y) {
        for (int x = int(button.x); x < int(button.XMax()); ++x) {
            const Uint8* p = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch + x * 4;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 100);
    // The scene behind is dimmed.
    const Uint8* corner = static_cast<const Uint8*>(shot->pixels);
    // The clear colour's red is about 230 of 255, so a value under 120 shows that the modal
    // darkened it by nearly half or more.
    EXPECT_LT(corner[0], 120);
    SDL_FreeSurface(shot);
}

// The mouse acts as one finger: pressed, moved and released, in touch input's
// bottom-up pixels; a filter can keep events from it.
TEST_F(SceneScreenshot, MouseReachesTouchInputAsOneFinger) {
    engine::ui::TouchInput& input = engine::ui::TouchInput::Global();
    // Motion and button events use different members of the SDL_Event union, so the coordinates go
    // into the one matching the type. SDL copies the event into its queue, so the local may go out
    // of scope.
    auto push = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN, 100, 200);
    // Polling hands the event to touch input, and BeginFrame then makes it visible as this frame's
    // touch, so each step below keeps that order.
    ASSERT_TRUE(window.PollEvents());
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Began);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.x, 100);
    EXPECT_FLOAT_EQ(input.GetTouch(0).position.y, 960 - 200);

    push(SDL_MOUSEMOTION, 130, 180);
    window.PollEvents();
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Moved);
    EXPECT_FLOAT_EQ(input.GetTouch(0).deltaPosition.x, 30);
    // The mouse went up the screen from 200 to 180, which is 760 to 780 counted from the bottom,
    // so the delta is positive.
    EXPECT_FLOAT_EQ(input.GetTouch(0).deltaPosition.y, 20);

    push(SDL_MOUSEBUTTONUP, 130, 180);
    window.PollEvents();
    input.BeginFrame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, engine::ui::TouchPhase::Ended);
    // An ended touch stays listed for one frame, and the next BeginFrame drops it without further
    // events.
    input.BeginFrame();
    EXPECT_EQ(input.TouchCount(), 0);

    int filtered = 0;
    // Returning true keeps the event from touch input. The increment counts the call and makes the
    // result true in one expression.
    window.pointerFilter = [&](int, engine::ui::Vector2) { return ++filtered > 0; };
    push(SDL_MOUSEBUTTONDOWN, 10, 10);
    window.PollEvents();
    input.BeginFrame();
    EXPECT_EQ(filtered, 1);
    EXPECT_EQ(input.TouchCount(), 0);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(window.PollEvents()) << "closing the window ends the program";
}

}  // namespace
