// Calls that hostile hosts and the fuzzer have made, kept as regressions: each once broke a
// rule of the language (caught by the sanitizers that run these tests) or of the plug-in.
#include "TestHost.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_host;

namespace {

class HostileHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.load(), nullptr); }
    TestHost host;
};

TEST_F(HostileHostTest, KeyEventsWithAnyModifierFloat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float opt : {nan, -1.0f, 1e30f, -1e30f, 256.0f, 3.0f}) {
        EXPECT_EQ(host.dispatch(vst::effEditKeyDown, 65, 0x7FFFFFFF, nullptr, opt), -1) << opt;
        EXPECT_EQ(host.dispatch(vst::effEditKeyUp, -1, -5, nullptr, opt), -1) << opt;
    }
}

} // namespace
