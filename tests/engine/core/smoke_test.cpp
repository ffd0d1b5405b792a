/*
 * Passes whenever engine.h compiles and the test binary links and starts.
 */
#include <gtest/gtest.h>
#include "engine/core/engine.h"
TEST(Smoke, Builds) { SUCCEED(); }
