/*
 * Gives each engine test its own headless engine with a fixed random seed, then empties the shared
 * journal so that lines from earlier tests are not counted.
 */
#pragma once

#include <gtest/gtest.h>

#include "Recorder.h"
#include "platform/engine/Engine.h"

class EngineTest : public ::testing::Test {
protected:
    EngineTest() : engine_(Options()) { Journal::Get().lines.clear(); }
    static engine::EngineOptions Options() {
        engine::EngineOptions o;
        o.assetDir = TANKS_TEST_DATA_DIR;
        o.headless = true;
        o.randomSeed = 7;
        return o;
    }
    engine::Scene& scene() { return engine_.scene(); }
    std::vector<std::string>& journal() { return Journal::Get().lines; }

    engine::Engine engine_;
};
