#pragma once
// The match scene's controller. When the scene starts it waits for the local
// networked player object, learns the local seat and team, shows the
// selected table and the four characters, and tells the server the scene is
// loaded. It shows the match score (rounds won per team) and, at the end, the
// win or lose panel, whose control leads back to "Menu".
//
// One per match scene; Instance is the live one (nullptr when none). Main loop only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace client::match {

class GameplayCallRouter;
class MatchRewardsLine;
class RoundResultBanner;

class GameplayManager : public engine::CopyableComponent<GameplayManager> {
public:
    static GameplayManager* Instance;
    static constexpr const char* kMenuScene = "Menu";

    int myPlayerIndex = 0;
    int myTeamIndex = 0;
    engine::SceneObject* winObject = nullptr;
    engine::SceneObject* loseObject = nullptr;
    // The end panels' deal-check lines (one of each per panel), shown by the
    // outcome of the router's check: verified, or a plain warning.
    std::vector<engine::SceneObject*> dealVerifiedObjects;
    std::vector<engine::SceneObject*> dealWarningObjects;
    engine::ui::Text* myTeamMatchScoreText = nullptr;
    engine::ui::Text* enemyTeamMatchScoreText = nullptr;
    engine::ui::Image* table_img = nullptr;
    std::vector<engine::ui::Sprite> table_sprite;  // by table id - 1
    std::vector<engine::ui::Image*> character_img;  // by local seat
    std::vector<engine::ui::Sprite> character_sprite;  // by character id - 1
    // Hears the player object's calls; attached before the scene reports itself loaded.
    GameplayCallRouter* router = nullptr;
    // Told every match score (the end of a round) and the end of the match;
    // each optional.
    RoundResultBanner* roundBanner = nullptr;
    MatchRewardsLine* rewards = nullptr;

    // True once the start routine found the player object and reported the scene loaded.
    bool Started() const { return started_; }

    void UpdateMatchScore(int team0Score, int team1Score);
    void OnMatchFinished(int winnerTeamIndex, int team0Score, int team1Score);
    void ShowDealCheck();
    void SetTableImage();
    void SetCharacterImages();
    void setting_ui();
    int ConvertLocalSeatToServerPlayerIndex(int localSeat) const;
    // The win and lose panels' control: leaves the match for "Menu".
    void ReturnToMenu();

    void OnCreated() override;
    void OnFirstFrame() override;
    void OnRemoved() override;

private:
    engine::Routine StartScene();
    bool started_ = false;
};

}  // namespace client::match
