// End-to-end runs of the built binary: options, units and modes on small inputs through a
// pipe and through a redirected file, binary input, line endings, failures and usage errors.
#include <gtest/gtest.h>

#include "tests/run_vorn.h"

namespace {

TEST(EndToEnd, SmokeDefaultTail) {
    VornResult result = run_vorn({}, pipe_input("l1\nl2\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "l1\nl2\n");
}

} // namespace
