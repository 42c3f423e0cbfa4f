#include "engine/core/engine.h"
int main() { engine::Engine e; e.Run(10, 1/60.f); return 0; }
