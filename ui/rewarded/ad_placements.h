#pragma once
// Connects the advertising services to the Game scene: the pause, the ticket count and the
// tickets popup the advertising manager needs, the cards the local ad network shows, and
// the super shot's refill offer.

namespace engine {
class Engine;
}

namespace fletch {

struct GameSceneParts;

void ConnectAdPlacements(engine::Engine& engine, const GameSceneParts& parts);

}  // namespace fletch
