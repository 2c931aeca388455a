// The two stored volumes: defaults on a first start, the sliders writing
// them, the match scene's halving, and no write when the sliders are set on
// the first frame.
#include "MenuFixture.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Slider.h"
#include "menus/music_manager.h"
#include "scenes/GameplayScene.h"

namespace menutest {
namespace {

class MusicManagerTest : public MenuFixture {
protected:
    // A scene's manager with its own music source and two sound sources.
    menus::music_manager* SceneSound(const std::string& sceneName, engine::ui::Slider* musicSlider = nullptr,
                                     engine::ui::Slider* soundSlider = nullptr) {
        // The manager gets an object of its own in whichever scene is active. Its fields are
        // filled in before any frame runs, so the caller must run one before reading volumes.
        engine::SceneObject* o = scenes->ActiveScene().CreateObject("Sound-" + sceneName);
        auto* m = o->AddComponent<menus::music_manager>();
        m->name_scene = sceneName;
        m->music = o->AddComponent<engine::ui::AudioSource>();
        // The null in the middle checks that the manager passes over an empty entry and still sets
        // the source after it.
        m->sound = {o->AddComponent<engine::ui::AudioSource>(), nullptr, o->AddComponent<engine::ui::AudioSource>()};
        // Both may be null, as for a scene without volume controls.
        m->music_slider = musicSlider;
        m->sound_slider = soundSlider;
        return m;
    }
};

TEST_F(MusicManagerTest, FirstStartStoresFullVolumesHalvedOnlyInTheMatchScene) {
    struct Case {
        std::string scene;
        float factor;
    };
    for (const Case& c : {Case{"Menu", 1}, Case{"game_play", 0.5f}, Case{"load", 1}}) {
        // Emptying the store makes each case a first start; otherwise the second would find the
        // values stored by the one before.
        prefs->DeleteAll();
        menus::music_manager* m = SceneSound(c.scene);
        Frame();
        EXPECT_TRUE(prefs->HasKey("music_value")) << c.scene;
        // The stored value is 1 in the match scene too: the factor applies to playback only, so
        // the halving never finds its way into the store.
        EXPECT_FLOAT_EQ(prefs->GetFloat("music_value"), 1) << c.scene;
        EXPECT_FLOAT_EQ(prefs->GetFloat("sound_value"), 1) << c.scene;
        EXPECT_FLOAT_EQ(m->music->Volume(), c.factor) << c.scene;
        EXPECT_FLOAT_EQ(m->sound[0]->Volume(), c.factor) << c.scene;
        EXPECT_FLOAT_EQ(m->sound[2]->Volume(), c.factor) << c.scene;
    }
}

TEST_F(MusicManagerTest, SlidersOfTheMenuStoreTheirValuesAndTheMatchScenePlaysThemHalved) {
    BuildMenu();
    menus::music_manager* menuSound = menu.music;
    ASSERT_NE(menuSound->music_slider, nullptr);
    EXPECT_FLOAT_EQ(menuSound->music_slider->Value(), 1);
    // No frame runs between moving the sliders and the checks, so both the store and the playing
    // volumes must change inside SetValue itself.
    menuSound->music_slider->SetValue(0.4f);
    menuSound->sound_slider->SetValue(0.7f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("music_value"), 0.4f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("sound_value"), 0.7f);
    // The menu's own music and click follow at once, at full strength.
    ASSERT_NE(menuSound->music, nullptr);
    EXPECT_FLOAT_EQ(menuSound->music->Volume(), 0.4f);
    ASSERT_FALSE(menuSound->sound.empty());
    EXPECT_FLOAT_EQ(menuSound->sound[0]->Volume(), 0.7f);
    // The values persist in the store's file.
    engine::PreferencesStore reread{engine::DataFolder(dir.string())};
    // A second store opened on the same folder sees the value, so it had reached the disk without
    // a separate save by the test.
    EXPECT_FLOAT_EQ(reread.GetFloat("music_value"), 0.4f);

    // The menu scene is still the active one; the scene name given to the manager is what selects
    // the halving.
    menus::music_manager* match = SceneSound("game_play");
    Frame();
    // Half of the stored 0.4 is 0.2, and half of the stored 0.7 is 0.35.
    EXPECT_FLOAT_EQ(match->music->Volume(), 0.2f);
    EXPECT_FLOAT_EQ(match->sound[0]->Volume(), 0.35f);
}

TEST_F(MusicManagerTest, TheAppsMatchScenePlaysItsSoundsAtHalfTheStoredVolume) {
    // Stored before the scene loads, so its manager finds them at the start. The two values differ
    // on purpose of the check: a sound source wrongly given the music volume would play at 0.4
    // instead of 0.3.
    prefs->SetFloat("music_value", 0.8f);
    prefs->SetFloat("sound_value", 0.6f);
    scenes::GameplayScene::Register(*scenes, art);
    scenes->LoadScene(scenes::GameplayScene::kName);
    Frame();
    Frame();
    menus::music_manager* volumes = nullptr;
    scenes->ActiveScene().Walk([&volumes](engine::SceneObject& o) {
        if (auto* m = o.GetComponent<menus::music_manager>()) volumes = m;
    });
    ASSERT_NE(volumes, nullptr);
    EXPECT_EQ(volumes->name_scene, "game_play");
    // The size is asserted first so that an empty list cannot pass the loop below without checking
    // anything.
    ASSERT_EQ(volumes->sound.size(), 2u);
    for (engine::ui::AudioSource* source : volumes->sound) {
        ASSERT_NE(source, nullptr);
        EXPECT_FLOAT_EQ(source->Volume(), 0.3f);
    }
}

TEST_F(MusicManagerTest, SlidersSetOnTheFirstFrameDoNotWriteTheStore) {
    // Neither value is the default of 1, so a slider or store that fell back to the default would
    // show.
    prefs->SetFloat("music_value", 0.3f);
    prefs->SetFloat("sound_value", 0.6f);
    engine::SceneObject* o = scenes->ActiveScene().CreateObject("Sliders");
    auto* musicSlider = o->AddComponent<engine::ui::Slider>();
    auto* soundSlider = o->AddComponent<engine::ui::Slider>();
    int changes = 0;
    // The counters are attached before the manager's first frame, so a change event raised while
    // it positions the sliders would be counted.
    musicSlider->onValueChanged.AddListener([&changes](float) { ++changes; });
    soundSlider->onValueChanged.AddListener([&changes](float) { ++changes; });
    menus::music_manager* m = SceneSound("Menu", musicSlider, soundSlider);
    Frame();
    // The sliders have moved to the stored values without raising an event; an event would have
    // reached the handlers that write the store.
    EXPECT_EQ(changes, 0);
    EXPECT_FLOAT_EQ(musicSlider->Value(), 0.3f);
    EXPECT_FLOAT_EQ(soundSlider->Value(), 0.6f);
    EXPECT_FLOAT_EQ(m->music->Volume(), 0.3f);
    // Until the first frame the handlers ignore changes.
    menus::music_manager early;
    // This manager has had no frame, so its handler must drop the 0.9 and leave the stored 0.3
    // alone.
    early.OnMusicSliderChanged(0.9f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("music_value"), 0.3f);
    // Removed, the manager no longer hears its sliders.
    o->Destroy();
    Frame();
}

}  // namespace
}  // namespace menutest
