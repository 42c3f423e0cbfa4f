#pragma once
// Marks the test-skin models of an enemy (the debug menu's terminator look): which enemy the
// model belongs to. It has no behaviour of its own.

#include "engine/core/object.h"

namespace fletch {

class Enemy;

class Terminator : public engine::Component {
public:
    Enemy* GetEnemy() const { return _enemy.Get(); }
    void SetEnemy(Enemy* enemy) { _enemy = enemy; }

private:
    engine::Ref<Enemy> _enemy;
};

}  // namespace fletch
