// Scene objects, components and scenes on a main loop with a manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/MainLoop.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"

namespace {

using engine::Component;
using engine::SceneObject;

// Writes "name:Hook" for every hook it receives.
class HookRecorder : public engine::CopyableComponent<HookRecorder> {
public:
    // The log is shared by pointer and the name is copied, so a copy made with its object writes
    // to the same log under the same name.
    HookRecorder(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void OnCreated() override { Add("Created"); }
    void OnEnabled() override { Add("Enabled"); }
    void OnFirstFrame() override { Add("FirstFrame"); }
    void OnFrame() override { Add("Frame"); }
    void OnDisabled() override { Add("Disabled"); }
    void OnRemoved() override { Add("Removed"); }

private:
    void Add(const char* hook) { log_->push_back(name_ + ":" + hook); }
    std::vector<std::string>* log_;
    std::string name_;
};

// Refers to another object; copies must refer into their own tree.
class Pointer : public engine::CopyableComponent<Pointer> {
public:
    // Both are plain references that own nothing; they may point inside or outside the tree that
    // gets copied.
    SceneObject* target = nullptr;
    Pointer* other = nullptr;
    // Map gives the counterpart for something inside the copied tree and returns other pointers
    // unchanged, so references to outside objects survive the copy.
    void RemapReferences(const engine::ObjectMap& map) override {
        target = map.Map(target);
        other = map.Map(other);
    }
};

// Member order matters: the loop is built on the clock and the scene manager on the loop, and
// destruction runs in reverse, so the scenes go first and the log last.
class SceneTest : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the scenes: their removal hooks write to it
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};

    // One frame of 0.1 s. Requested scene switches and destructions are carried out at its end.
    void Frame() {
        clock.Advance(0.1);
        loop.RunFrame();
    }
    // Registers and switches to a scene built by `build`.
    void Load(const std::string& name, std::function<void(engine::Scene&)> build) {
        scenes.Register(name, std::move(build));
        // LoadScene only accepts the request; the frame below performs the switch. A failed ASSERT
        // here returns from Load alone, and the calling test goes on.
        ASSERT_TRUE(scenes.LoadScene(name));
        Frame();
        ASSERT_EQ(scenes.ActiveScene().Name(), name);
    }
    // Hands over the log and leaves it empty, so each check covers just the hooks since the
    // previous call.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Lines = std::vector<std::string>;

TEST_F(SceneTest, HooksFollowActivationEnableAndFrames) {
    Load("a", [this](engine::Scene& s) { s.CreateObject("o")->AddComponent<HookRecorder>(&log, "o"); });
    // The scene switch happens at the end of the frame: no frame hook yet.
    EXPECT_EQ(Take(), (Lines{"o:Created", "o:Enabled"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"o:FirstFrame", "o:Frame"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"o:Frame"}));

    SceneObject* o = scenes.ActiveScene().Find("o");
    // Switching off and on again gives Disabled and Enabled, and no hook from the frame in
    // between. Created and FirstFrame belong to the first activation and do not come back.
    o->SetActive(false);
    Frame();
    o->SetActive(true);
    Frame();
    EXPECT_EQ(Take(), (Lines{"o:Disabled", "o:Enabled", "o:Frame"}));

    // Disabling the component alone gives the same Disabled hook as deactivating its object, and
    // frame hooks stop.
    o->GetComponent<HookRecorder>()->SetEnabled(false);
    Frame();
    EXPECT_EQ(Take(), (Lines{"o:Disabled"}));
}

TEST_F(SceneTest, InactiveObjectsGetNoHooksUntilActivated) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* parent = s.CreateObject("parent");
        // The parent is inactive before the child gets its component, so even Created is held
        // back.
        parent->SetActive(false);
        parent->CreateChild("child")->AddComponent<HookRecorder>(&log, "child");
    });
    Frame();
    EXPECT_TRUE(Take().empty());
    scenes.ActiveScene().Find("parent")->SetActive(true);
    // No frame has run since SetActive: Created and Enabled are called inside it, while FirstFrame
    // waits for the next frame.
    EXPECT_EQ(Take(), (Lines{"child:Created", "child:Enabled"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"child:FirstFrame", "child:Frame"}));
}

TEST_F(SceneTest, DestroyTakesEffectAtFrameEndWithChildren) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* parent = s.CreateObject("parent");
        parent->AddComponent<HookRecorder>(&log, "parent");
        parent->CreateChild("child")->AddComponent<HookRecorder>(&log, "child");
    });
    Frame();
    Take();

    // Destroyed from within a frame's work: the object stays for the rest of it.
    struct Destroyer : engine::CopyableComponent<Destroyer> {
        SceneObject* victim = nullptr;
        bool stillThere = false;
        void OnFrame() override {
            if (!victim) return;
            // Destroy only marks the object, so the lookup on the next line still finds it.
            victim->Destroy();
            stillThere = GetScene()->Find("parent") != nullptr;
            // Cleared because the object is gone after this frame and the pointer would dangle in
            // the next one.
            victim = nullptr;
        }
        engine::Scene* GetScene() { return Object()->GetScene(); }
    };
    auto* destroyer = scenes.ActiveScene().CreateObject("destroyer")->AddComponent<Destroyer>();
    destroyer->victim = scenes.ActiveScene().Find("parent");
    Frame();
    EXPECT_TRUE(destroyer->stillThere);
    EXPECT_EQ(scenes.ActiveScene().Find("parent"), nullptr);
    // Both objects still get their frame hook, then the parent is disabled and removed before its
    // child.
    EXPECT_EQ(Take(), (Lines{"parent:Frame", "child:Frame", "parent:Disabled", "parent:Removed", "child:Disabled",
                             "child:Removed"}));
    Frame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneTest, DestroyingTwiceOrAParentAndItsChildIsSafe) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* parent = s.CreateObject("parent");
        parent->CreateChild("child")->AddComponent<HookRecorder>(&log, "child");
    });
    Take();
    SceneObject* parent = scenes.ActiveScene().Find("parent");
    SceneObject* child = scenes.ActiveScene().Find("parent/child");
    // The child is marked by itself and again through its parent, which is marked twice. Nothing
    // is freed before the frame ends, so the pointers stay valid for these calls, and the removal
    // hooks must come only once.
    child->Destroy();
    parent->Destroy();
    parent->Destroy();
    Frame();
    EXPECT_EQ(Take(), (Lines{"child:FirstFrame", "child:Frame", "child:Disabled", "child:Removed"}));
    EXPECT_EQ(scenes.ActiveScene().RootCount(), 0u);
}

TEST_F(SceneTest, TemplateCopiesIncludeInactivePartsAndRemapReferences) {
    Load("a", [](engine::Scene& s) {
        SceneObject* templ = s.CreateObject("template");
        // Inactive, so the template serves as a pattern without running hooks or frames itself.
        templ->SetActive(false);
        SceneObject* hidden = templ->CreateChild("hidden");
        hidden->SetActive(false);
        SceneObject* label = templ->CreateChild("label");
        auto* ref = templ->AddComponent<Pointer>();
        ref->target = hidden;
        // This reference names a component, not an object, so the copy has to map both kinds.
        ref->other = label->AddComponent<Pointer>();
        s.CreateObject("list");
    });
    engine::Scene& scene = scenes.ActiveScene();
    SceneObject* templ = scene.Find("template");
    SceneObject* list = scene.Find("list");
    SceneObject* outside = scene.Find("list");
    // Gives the label a reference that leaves the template's tree, the case in which remapping
    // must change nothing.
    templ->Find("label")->GetComponent<Pointer>()->target = outside;

    SceneObject* copy = engine::Instantiate(*templ, list);
    ASSERT_NE(copy, templ);
    EXPECT_EQ(copy->Parent(), list);
    // The copy takes over the template's own inactive flag, and a caller has to activate it to
    // make it live.
    EXPECT_FALSE(copy->ActiveSelf());
    ASSERT_EQ(copy->ChildCount(), 2u);
    EXPECT_EQ(copy->Child(0)->Name(), "hidden");
    EXPECT_FALSE(copy->Child(0)->ActiveSelf());
    Pointer* ref = copy->GetComponent<Pointer>();
    EXPECT_EQ(ref->target, copy->Child(0));
    EXPECT_EQ(ref->other, copy->Child(1)->GetComponent<Pointer>());
    // A reference outside the copied tree is kept.
    EXPECT_EQ(copy->Child(1)->GetComponent<Pointer>()->target, outside);
    // The template itself is untouched.
    EXPECT_EQ(templ->GetComponent<Pointer>()->target, templ->Child(0));
}

TEST_F(SceneTest, ActiveCopyOfTemplateRunsHooks) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* templ = s.CreateObject("row");
        templ->SetActive(false);
        templ->AddComponent<HookRecorder>(&log, "row");
    });
    SceneObject* copy = engine::Instantiate(*scenes.ActiveScene().Find("row"), nullptr);
    // The copy is inactive like its template, so making it calls no hooks.
    EXPECT_TRUE(Take().empty());
    copy->SetActive(true);
    Frame();
    // One set of hooks only: they come from the copy, since the template with the same name stays
    // inactive.
    EXPECT_EQ(Take(), (Lines{"row:Created", "row:Enabled", "row:FirstFrame", "row:Frame"}));
}

// Counts before it waits, so the counter is 1 as soon as the routine starts and grows by one per
// second of the chosen time.
engine::Routine Count(int* counter, bool realtime) {
    while (true) {
        ++*counter;
        if (realtime) {
            co_await engine::WaitRealtime(1.0);
        } else {
            co_await engine::Wait(1.0);
        }
    }
}

TEST_F(SceneTest, RoutinesStopWithTheirOwner) {
    Load("a", [](engine::Scene& s) {
        s.CreateObject("owner");
        s.CreateObject("other");
    });
    struct Holder : engine::CopyableComponent<Holder> {};
    auto* holder = scenes.ActiveScene().Find("owner")->AddComponent<Holder>();
    SceneObject* other = scenes.ActiveScene().Find("other");
    int byComponent = 0, byObject = 0, byOther = 0;
    // Three ways of owning a routine: by a component, by that component's object, and by an
    // unrelated object.
    holder->StartRoutine(Count(&byComponent, false));
    loop.StartRoutine(Count(&byObject, false), holder->Object());
    loop.StartRoutine(Count(&byOther, false), other);
    engine::RunFor(loop, clock, 2.05, 0.1);
    // One count at the start, then one each after 1 s and 2 s, makes 3 within 2.05 s.
    EXPECT_EQ(byComponent, 3);
    EXPECT_EQ(byObject, 3);

    // Destroying the object ends its own routine and the one owned by its component. The other
    // object's routine keeps counting and is the single live one left.
    holder->Object()->Destroy();
    Frame();
    engine::RunFor(loop, clock, 3.0, 0.1);
    EXPECT_EQ(byComponent, 3);
    EXPECT_EQ(byObject, 3);
    EXPECT_GT(byOther, 3);
    EXPECT_EQ(loop.Routines().LiveCount(), 1u);
}

TEST_F(SceneTest, TimeScaleZeroFreezesGameWaitsOnly) {
    int game = 0, real = 0;
    loop.StartRoutine(Count(&game, false));
    loop.StartRoutine(Count(&real, true));
    loop.SetTimeScale(0);
    // Real time gives 1 at the start and 3 more within 3.05 s, so 4. The game counter keeps its
    // starting 1 until the scale is restored.
    engine::RunFor(loop, clock, 3.05, 0.1);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(real, 4);
    loop.SetTimeScale(1);
    engine::RunFor(loop, clock, 1.05, 0.1);
    EXPECT_EQ(game, 2);
}

TEST_F(SceneTest, PersistentObjectsSurviveSceneChangesUntilDestroyed) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* keep = s.CreateObject("keep");
        keep->AddComponent<HookRecorder>(&log, "keep");
        keep->CreateChild("part");
        s.CreateObject("local")->AddComponent<HookRecorder>(&log, "local");
    });
    Frame();
    Take();
    // A child is passed on purpose: its whole tree is kept, so the root "keep" survives the switch
    // along with "part".
    scenes.MarkPersistent(scenes.ActiveScene().Find("keep/part"));
    scenes.Register("b", [](engine::Scene& s) { s.CreateObject("b-object"); });
    scenes.LoadScene("b");
    // The old scene still runs its frame before the switch, so "local" gets a last Frame and is
    // then removed. "keep" sees no Disabled or Enabled.
    Frame();
    // The active scene's objects run before the persistent ones.
    EXPECT_EQ(Take(), (Lines{"local:Frame", "keep:Frame", "local:Disabled", "local:Removed"}));
    EXPECT_EQ(scenes.ActiveScene().Name(), "b");
    // FindObject looks at the persistent objects as well as the active scene: "keep" and
    // "b-object" are both found through it.
    EXPECT_NE(scenes.FindObject("keep"), nullptr);
    EXPECT_NE(scenes.FindObject("part"), nullptr);
    Frame();
    EXPECT_EQ(Take(), (Lines{"keep:Frame"}));

    // Takes effect at the frame's end like any other destruction, so "keep" still gets one more
    // Frame.
    scenes.DestroyPersistent();
    Frame();
    EXPECT_EQ(Take(), (Lines{"keep:Frame", "keep:Disabled", "keep:Removed"}));
    EXPECT_EQ(scenes.FindObject("keep"), nullptr);
    EXPECT_NE(scenes.FindObject("b-object"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
    // A name that was not registered gives false here and a null pointer from the asynchronous
    // call, so callers must check before using the load.
    EXPECT_FALSE(scenes.LoadScene("nowhere"));
    EXPECT_EQ(scenes.LoadSceneAsync("nowhere"), nullptr);
}

// Background loads: activation held back, released before or after the load
// has finished.
struct HeldLoadCase {
    // With a load of three frames the switch comes on frame 3 or on the first frame after release,
    // whichever is later: release after 1 gives 3, release after 10 gives 11.
    const char* name;
    int releaseAfterFrames;   // frames run before allowActivation is set
    int framesToSwitch;       // frames from the request until the switch
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const HeldLoadCase& c, std::ostream* os) { *os << c.name; }

// Adds the case parameter to the scene fixture, so TEST_P can use the loop, clock and scene
// helpers.
class HeldLoadTest : public SceneTest, public ::testing::WithParamInterface<HeldLoadCase> {};

TEST_P(HeldLoadTest, SwitchesOnlyOnceReleasedAndReady) {
    const HeldLoadCase& c = GetParam();
    // Counts runs of the builder: holding a finished load for many frames must not build the scene
    // twice.
    int built = 0;
    scenes.Register("next", [&built](engine::Scene& s) {
        ++built;
        s.CreateObject("n");
    });
    scenes.SetBackgroundLoadFrames(3);
    std::shared_ptr<engine::SceneLoad> load = scenes.LoadSceneAsync("next");
    ASSERT_NE(load, nullptr);
    // Must be cleared before the first frame runs, or the load could activate by itself.
    load->allowActivation = false;
    int frames = 0;
    for (; frames < c.releaseAfterFrames; ++frames) {
        Frame();
        EXPECT_NE(scenes.ActiveScene().Name(), "next") << "frame " << frames;
    }
    EXPECT_EQ(load->isDone, false);
    load->allowActivation = true;
    // The limit of 20 frames turns a load that never finishes into a failed check instead of an
    // endless loop.
    while (!load->isDone && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, c.framesToSwitch);
    EXPECT_EQ(scenes.ActiveScene().Name(), "next");
    EXPECT_EQ(built, 1);
    EXPECT_FLOAT_EQ(load->progress, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldLoadTest,
                         ::testing::Values(HeldLoadCase{"released_before_ready", 1, 3},
                                           HeldLoadCase{"released_long_after", 10, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, HeldLoadWaitsAtNinetyPercent) {
    scenes.Register("next", [](engine::Scene& s) { s.CreateObject("n"); });
    std::shared_ptr<engine::SceneLoad> load = scenes.LoadSceneAsync("next");
    load->allowActivation = false;
    // Released never, the load stops at 0.9 however many frames pass, and the object of the new
    // scene cannot be found yet.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FLOAT_EQ(load->progress, 0.9f);
    EXPECT_FALSE(load->isDone);
    EXPECT_EQ(scenes.FindObject("n"), nullptr);
}

TEST_F(SceneTest, FrameOrderFollowsSiblingPosition) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* root = s.CreateObject("root");
        for (const char* name : {"x", "y", "z"}) root->CreateChild(name)->AddComponent<HookRecorder>(&log, name);
    });
    Frame();
    Take();
    scenes.ActiveScene().Find("root/z")->SetAsFirstSibling();
    // Moving z to the front gives z, x, y, so x already sits at index 1 and this call must leave
    // the order as it is.
    scenes.ActiveScene().Find("root/x")->SetSiblingIndex(1);
    Frame();
    EXPECT_EQ(Take(), (Lines{"z:Frame", "x:Frame", "y:Frame"}));
    EXPECT_EQ(scenes.ActiveScene().Find("root/y")->SiblingIndex(), 2);
}

TEST_F(SceneTest, ReparentingUnderAnInactiveParentDisables) {
    Load("a", [this](engine::Scene& s) {
        s.CreateObject("hidden")->SetActive(false);
        s.CreateObject("item")->AddComponent<HookRecorder>(&log, "item");
    });
    Take();
    SceneObject* item = scenes.ActiveScene().Find("item");
    SceneObject* hidden = scenes.ActiveScene().Find("hidden");
    // The hook runs inside SetParent, without a frame. The item's own active flag stays set; it is
    // the inactive parent that disables it.
    EXPECT_TRUE(item->SetParent(hidden));
    EXPECT_EQ(Take(), (Lines{"item:Disabled"}));
    EXPECT_FALSE(hidden->SetParent(item)) << "an object cannot go under its own child";
    // A null parent makes the item a root again, and since its own flag was never cleared it is
    // enabled at once.
    item->SetParent(nullptr);
    EXPECT_EQ(Take(), (Lines{"item:Enabled"}));
}

TEST_F(SceneTest, DestroyedComponentLeavesItsObject) {
    Load("a", [this](engine::Scene& s) {
        SceneObject* o = s.CreateObject("o");
        o->AddComponent<HookRecorder>(&log, "first");
        o->AddComponent<HookRecorder>(&log, "second");
    });
    Frame();
    Take();
    SceneObject* o = scenes.ActiveScene().Find("o");
    // GetComponent returns the first of the two recorders. Its removal waits for the frame's end,
    // so it still gets a Frame, and the second one sees no Disabled.
    o->GetComponent<HookRecorder>()->Destroy();
    Frame();
    EXPECT_EQ(Take(), (Lines{"first:Frame", "second:Frame", "first:Disabled", "first:Removed"}));
    EXPECT_EQ(o->ComponentCount(), 1u);
}

}  // namespace
