// Shared fixture for the unit tests: every record and the headless backend back at their
// start values before each test, with the tables built.
#pragma once
#include <gtest/gtest.h>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headlessReset();
    resetGameState();
    buildTables();
  }
};
