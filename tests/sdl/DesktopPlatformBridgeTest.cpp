/*
 * Checks the desktop side of calls to the platform: links and intents handed to an opener program,
 * alerts shown one after another, and restarting the process. The link tests use a generated shell
 * script as the opener, poll the bridge until that child has ended, and only then read back what
 * it recorded. The alert tests press the button on the bridge directly, then go through the view
 * that turns pointer events into presses. The restart is tried in a forked child, because a
 * successful exec never returns to its caller.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Log.h"
#include "engine/desktop/DesktopAlertView.h"
#include "engine/desktop/DesktopPlatformBridge.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"

namespace {

using engine::desktop::DesktopPlatformBridge;

// A fake link opener: a script that writes each argument on its own line.
class OpenerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs side by side, and tests within a run, from
        // sharing a record that the script only appends to.
        dir = std::filesystem::temp_directory_path() /
              ("hokm-opener-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        record = dir / "args.txt";
        opener = dir / "fake-open";
        // Quoting "$@" keeps each argument whole, so an argument split on the way shows up as
        // extra lines. The exit status comes from FAKE_EXIT, or 0 when that is unset. The
        // temporary stream closes at the end of this statement, which matters because a file still
        // open for writing cannot be executed.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string()
                              << "'; done\nexit ${FAKE_EXIT:-0}\n";
        chmod(opener.c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Polls the bridge until no opener runs (bounded).
    void WaitForOpeners(DesktopPlatformBridge& bridge) {
        // At most 500 rounds of 5 ms, so a stuck opener fails the test after about 2.5 seconds
        // instead of hanging it.
        for (int i = 0; i < 500 && bridge.RunningOpeners() > 0; ++i) {
            bridge.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(bridge.RunningOpeners(), 0u);
    }
    // Gives an empty string when the opener never ran and so left no record.
    std::string Recorded() {
        std::ifstream in(record);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir, record, opener;
};

TEST_F(OpenerFixture, LinkReachesTheOpenerAsOneArgumentWithoutAShell) {
    DesktopPlatformBridge bridge(opener.string());
    // Shell syntax in a link must arrive verbatim, not run.
    const std::string link = "https://example.test/a?x=1&y=$(touch%20pwned);b`id`";
    ASSERT_TRUE(bridge.OpenUrl(link));
    WaitForOpeners(bridge);
    EXPECT_EQ(Recorded(), link + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST_F(OpenerFixture, IntentHandsItsDataToTheOpener) {
    DesktopPlatformBridge bridge(opener.string());
    // Only the data string is expected in the record, on a single line; neither the action nor the
    // package name is passed to the opener.
    ASSERT_TRUE(bridge.StartIntent("android.intent.action.EDIT", "bazaar://details?id=com.example&showAllReviews=true",
                                   "com.farsitel.bazaar"));
    WaitForOpeners(bridge);
    EXPECT_EQ(Recorded(), "bazaar://details?id=com.example&showAllReviews=true\n");
    // Without data there is nothing to open, so the call reports failure.
    EXPECT_FALSE(bridge.StartIntent("android.intent.action.VIEW", "", ""));
}

TEST_F(OpenerFixture, FailedOpenerIsLoggedOnce) {
    // The script inherits the environment when it is launched, so this must be set before
    // OpenUrl(). It is cleared after the wait so that openers in later tests exit with 0 again.
    setenv("FAKE_EXIT", "3", 1);
    DesktopPlatformBridge bridge(opener.string());
    engine::LogCapture log;
    // True means that the opener was started, not that it succeeded: the script's exit status of 3
    // is known only once it has ended, so the log capture has to outlast the wait.
    ASSERT_TRUE(bridge.OpenUrl("myket://comment?id=com.example"));
    WaitForOpeners(bridge);
    unsetenv("FAKE_EXIT");
    EXPECT_EQ(log.Count("could not open myket://comment?id=com.example (exit 3)"), 1);
}

TEST(DesktopPlatformBridge, MissingOpenerFailsWithoutCrashing) {
    DesktopPlatformBridge bridge("/nonexistent/hokm-opener");
    engine::LogCapture log;
    // A program that cannot be started is reported by the call itself, so no wait is needed here.
    EXPECT_FALSE(bridge.OpenUrl("https://example.test/"));
    EXPECT_TRUE(log.Contains("no link opener"));
}

struct LinkCase {
    const char* link;
    bool openable;
};

TEST(DesktopPlatformBridge, OnlyPlainLinksAreHandedOn) {
    // The refused rows also pin down that schemes are compared without regard to case, as in
    // FILE:, and that a scheme must begin with a letter, which rules out 1http.
    const LinkCase cases[] = {
        {"https://t.me/channel", true},
        {"tg://resolve?domain=x", true},
        {"bazaar://details?id=a.b", true},
        {"", false},
        {"--help", false},                   // would be an option of the opener
        {"-https://x", false},
        {"file:///usr/bin/xterm", false},    // a local file may be run
        {"FILE:///etc/passwd", false},
        {"https://a b", false},              // spaces never belong in a link
        {"https://a\nb", false},
        {"no-scheme.example", false},
        {"1http://x", false},
    };
    for (const LinkCase& c : cases) EXPECT_EQ(DesktopPlatformBridge::IsOpenableLink(c.link), c.openable) << c.link;
}

TEST(DesktopPlatformBridge, AlertsWaitInOrderAndRunTheirCallbackOnce) {
    DesktopPlatformBridge bridge;
    int first = 0, second = 0;
    bridge.ShowAlert("خطا", "ارتباط قطع شد", "شروع دوباره", [&] { ++first; });
    bridge.ShowAlert("B", "b", "ok", [&] { ++second; });
    ASSERT_NE(bridge.CurrentAlert(), nullptr);
    EXPECT_EQ(bridge.CurrentAlert()->button, "شروع دوباره");
    // The press runs the callback of the front alert and moves on to the next: first becomes 1 and
    // "B" is now current. The second press empties the queue, so the third returns false and
    // changes neither counter.
    EXPECT_TRUE(bridge.PressAlertButton());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(bridge.CurrentAlert()->title, "B");
    EXPECT_TRUE(bridge.PressAlertButton());
    EXPECT_FALSE(bridge.PressAlertButton());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(DesktopPlatformBridge, RelaunchEndsTheLoopFirst) {
    DesktopPlatformBridge bridge;
    bool quit = false;
    bridge.onRelaunchRequested = [&] { quit = true; };
    // Only asks for the restart, by calling the callback and setting the flag; the process is
    // replaced later, by ExecRelaunch().
    bridge.Relaunch();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(bridge.RelaunchRequested());
    std::string error;
    // Safe to call in the test process only because no SetCommandLine() came first: with a
    // recorded command line, success would replace the running tests.
    EXPECT_FALSE(bridge.ExecRelaunch(error)) << "no command line was recorded";
    EXPECT_FALSE(error.empty());
}

// Relaunching replaces the process with the same program and arguments.
TEST(DesktopPlatformBridge, ExecRelaunchRunsTheSameProgramAgain) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child: become "/bin/sh -c 'exit 7'"? No: relaunch runs
        // /proc/self/exe, this test program, with a filter that matches no test.
        DesktopPlatformBridge bridge;
        const char* argv[] = {"sdl_tests", "--gtest_filter=NoSuchTest.None", nullptr};
        // The count leaves out the closing null pointer, as with main's argc.
        bridge.SetCommandLine(2, argv);
        std::string error;
        bridge.ExecRelaunch(error);
        // _exit skips the exit handlers and buffered output copied from the parent. 99 sets a
        // failed exec apart from the 0 of a run that matches no test.
        _exit(99);  // reached only when exec failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status below has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the relaunched test program should run no test and succeed";
}

TEST(DesktopAlertView, TapOnTheButtonAnswersAndTheSceneSeesNoTouch) {
    engine::ui::Screen::SetSize(540, 960);
    DesktopPlatformBridge bridge;
    engine::desktop::DesktopAlertView view(bridge);
    int pressed = 0;
    bridge.ShowAlert("خطا", "ارتباط قطع شد", "شروع دوباره", [&] { ++pressed; });

    engine::ui::DrawList list;
    list.screenWidth = 540;
    list.screenHeight = 960;
    view.AppendCommands(list);
    bool buttonText = false;
    for (const engine::ui::DrawCommand& c : list.commands) buttonText = buttonText || c.text == "شروع دوباره";
    EXPECT_TRUE(buttonText);

    engine::ui::Rect button = view.ButtonRect(540, 960);
    using P = engine::desktop::DesktopAlertView::Pointer;
    // ButtonRect() counts y from the top but OnPointer() takes it from the bottom, so a point 5
    // below the top edge is passed as 955. The 960 has to match the screen height set above.
    auto bottomUp = [](float x, float y) { return engine::ui::Vector2{x, 960 - y}; };
    float cx = button.x + button.width / 2, cy = button.y + button.height / 2;
    // Presses and moves belong to the modal; releases pass on.
    EXPECT_TRUE(view.OnPointer(P::Down, bottomUp(5, 5)));
    EXPECT_TRUE(view.OnPointer(P::Move, bottomUp(cx, cy)));
    EXPECT_FALSE(view.OnPointer(P::Up, bottomUp(cx, cy)));
    EXPECT_EQ(pressed, 0) << "the press began outside the button";
    EXPECT_TRUE(view.OnPointer(P::Down, bottomUp(cx, cy)));
    // Letting go outside the button drops the press, and the alert stays open for the next try.
    view.OnPointer(P::Up, bottomUp(5, 5));
    EXPECT_EQ(pressed, 0) << "released outside the button";
    view.OnPointer(P::Down, bottomUp(cx, cy));
    // The release need not hit the exact point of the press; a drift of 2 pixels is still inside
    // the button and counts.
    view.OnPointer(P::Up, bottomUp(cx + 2, cy - 2));
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(bridge.CurrentAlert(), nullptr);
    // With no alert the scene gets everything.
    EXPECT_FALSE(view.OnPointer(P::Down, bottomUp(cx, cy)));
}

}  // namespace
