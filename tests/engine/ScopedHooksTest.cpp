// The scope that sets process-wide hooks for its owner: each comes back as it
// was when the scope is cleared, a lookup someone else installed since is
// left alone, and a kept object lives until the hook pointing at it is gone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ScopedHooks.h"

namespace {

struct Service {
    static inline Service* installed = nullptr;
    static void Install(Service* s) { installed = s; }
    static Service* Current() { return installed; }
};

// Records, when it dies, whether the lookup still pointed at it.
struct Watched {
    std::vector<std::string>* log;
    ~Watched() { log->push_back(Service::installed ? "freed while installed" : "freed after the hook"); }
};
struct WatchedService : Service {
    Watched watched;
};

TEST(ScopedHooks, VariablesComeBackAsTheyWereLastSetFirst) {
    static std::string folder = "before";
    static std::function<int()> hook;
    static bool flag = false;
    {
        engine::ScopedHooks hooks;
        hooks.Set(folder, std::string("app"));
        hooks.Set(folder, std::string("app again"));
        hooks.Set(hook, [] { return 7; });
        hooks.Set(flag, true);
        EXPECT_EQ(folder, "app again");
        EXPECT_EQ(hook(), 7);
        EXPECT_TRUE(flag);
        hooks.Clear();
        EXPECT_TRUE(hooks.Empty());
        EXPECT_EQ(folder, "before");
        EXPECT_FALSE(hook);
        EXPECT_FALSE(flag);
        hooks.Set(flag, true);  // usable again; the destructor clears
    }
    EXPECT_FALSE(flag);
}

TEST(ScopedHooks, ALookupIsClearedOnlyWhileItIsStillTheScopes) {
    Service mine, theirs;
    struct Case {
        const char* name;
        bool replacedMeanwhile;
        Service* after;
    };
    for (const Case& c : {Case{"still ours", false, nullptr}, Case{"replaced since", true, &theirs}}) {
        Service::installed = nullptr;
        engine::ScopedHooks hooks;
        hooks.Install(&Service::Install, &Service::Current, &mine);
        EXPECT_EQ(Service::Current(), &mine) << c.name;
        if (c.replacedMeanwhile) Service::Install(&theirs);
        hooks.Clear();
        EXPECT_EQ(Service::Current(), c.after) << c.name;
    }
    Service::installed = nullptr;
}

TEST(ScopedHooks, AKeptObjectIsFreedAfterTheHookThatPointsAtIt) {
    std::vector<std::string> log;
    {
        engine::ScopedHooks hooks;
        auto object = std::make_unique<WatchedService>();
        object->watched.log = &log;
        WatchedService* kept = hooks.Keep(std::move(object));
        hooks.Install(&Service::Install, &Service::Current, static_cast<Service*>(kept));
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, std::vector<std::string>{"freed after the hook"});
    EXPECT_EQ(Service::Current(), nullptr);
}

}  // namespace
