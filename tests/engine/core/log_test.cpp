#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace nw {
namespace {

// Held, the log keeps what is said for standard error until let go, in the order said; what
// the run report reads is kept at once either way.
TEST(Log, HeldLinesReachStandardErrorInOrderWhenLetGo) {
    Log log;
    log.hold();
    testing::internal::CaptureStderr();
    log.warn("first");
    log.debug("a line");
    log.error("last");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.warnings().size(), 2u);
    EXPECT_EQ(log.lines().size(), 1u);
    testing::internal::CaptureStderr();
    log.letGo();
    log.warnOnce("k", "after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "nightwail: warning: first\na line\nnightwail: error: last\n"
              "nightwail: warning: after\n");
    testing::internal::CaptureStderr();
    log.letGo();  // nothing left to tell
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace nw
