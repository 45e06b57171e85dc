// Helpers for the cutscene tests: a script built event by event on a clean level.
#pragma once
#include <cstring>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "test_support.h"
#include "world/world.h"

class CutsceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::memset(scriptEvents, 0, sizeof scriptEvents);
    std::memset(textRecords, 0, sizeof textRecords);
    std::memset(portals, 0, sizeof portals);
    eventCount = 0;
    textCount = 0;
    portalCount = 0;
    transitionState = Idle;
    fadeStep = 0;
  }

  void event(uint16_t tick, uint8_t opcode, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0,
             uint8_t flag = 0) {
    scriptEvents[eventCount++] = ScriptEvent{tick, opcode, flag, p0, p1, p2};
  }
  int32_t text(const char* s) {
    std::strncpy(textRecords[textCount].text, s, sizeof textRecords[0].text - 1);
    return textCount++;
  }
  // A cutscene playing from tick 0, as startCutscene leaves it.
  void play() {
    cutscene = CutsceneState{};
    cutscene.active = 1;
  }
  // One frame of the script, with the level flow entering a portal it asked for right after, as
  // in a frame; headless sounds are stamped with the call number.
  void tick() {
    updateCutscene();
    enterRequestedPortal();
    ++headlessState.presentCount;
  }
};
