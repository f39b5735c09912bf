// The texts of the panel's four value displays.
#include "editor/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using Converter = void (*)(float, char*);

// One row: the converter, the value handed to it, and the exact text it must produce.
struct Case {
    Converter convert;
    float value;
    const char* text;
};

std::string run(Converter convert, float value) {
    char text[256] = "";
    convert(value, text);
    // The converters get no size, so each text's length is bounded here; the 256-byte buffer
    // leaves room to see an over-long text as a failure rather than an overrun.
    EXPECT_LE(std::strlen(text), 22u);
    return text;
}

TEST(ValueTextTest, TextsOfTheFourDisplays) {
    // The value nearest 1/127 in single precision is a little below it: its product with 127
    // in double precision is 0.99999..., which truncates to 0.
    const float nearestSeventh = 1.0f / 127.0f;
    // Checks the premise before relying on it: if the product reached 1.0, the row below would
    // have to expect 1, not 0.
    ASSERT_LT(static_cast<double>(nearestSeventh) * 127.0, 1.0);
    // Rows pin truncation toward zero: velocity 0.5 gives 63 from 63.5 and 0.999 gives 126; on the
    // -36 to +36 transpose scale 0.49 lands at -0.72 and shows +0, while 0.26 lands at -17.28 and
    // shows -17. Values outside 0 to 1, such as 2.0 or -1.0, are scaled, not clamped.
    const Case cases[] = {
        {editor::formatVelocity, 0.0f, "velocity 0"},
        {editor::formatVelocity, 0.5f, "velocity 63"},
        {editor::formatVelocity, 1.0f, "velocity 127"},
        {editor::formatVelocity, 0.999f, "velocity 126"},
        {editor::formatVelocity, nearestSeventh, "velocity 0"},
        {editor::formatVelocity, 2.0f, "velocity 254"},
        {editor::formatTranspose, 0.0f, "transpose -36"},
        {editor::formatTranspose, 0.5f, "transpose +0"},
        {editor::formatTranspose, 0.49f, "transpose +0"},
        {editor::formatTranspose, 0.25f, "transpose -18"},
        {editor::formatTranspose, 0.26f, "transpose -17"},
        {editor::formatTranspose, 0.52f, "transpose +1"},
        {editor::formatTranspose, 1.0f, "transpose +36"},
        {editor::formatSensitivity, 0.0f, "sensitive 1%"},
        {editor::formatSensitivity, 0.5f, "sensitive 50%"},
        {editor::formatSensitivity, 0.999f, "sensitive 99%"},
        {editor::formatSensitivity, 1.0f, "sensitive 100%"},
        {editor::formatSensitivity, -1.0f, "sensitive -98%"},
        {editor::formatUserCc, 0.0f, "user c.c. 0"},
        {editor::formatUserCc, 0.5f, "user c.c. 63"},
        {editor::formatUserCc, 1.0f, "user c.c. 127"},
        {editor::formatUserCc, 2.0f, "user c.c. 254"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.convert, c.value), c.text) << "value " << c.value;
    }
}

TEST(ValueTextTest, ExtremeHostValuesStayWithinTheBuffer) {
    for (Converter convert : {editor::formatVelocity, editor::formatTranspose,
                              editor::formatSensitivity, editor::formatUserCc}) {
        for (float v : {1e30f, -1e30f, INFINITY, -INFINITY, NAN}) {
            // Each call's length is checked inside run, so a text past the bound fails the test
            // instead of passing silently.
            run(convert, v); // length checked inside; must not overflow or trap
        }
    }
    // Only these two extremes have pinned texts; the others need only stay within the bound.
    EXPECT_EQ(run(editor::formatSensitivity, 1e30f), "sensitive 2147483649%");
    EXPECT_EQ(run(editor::formatVelocity, -1e30f), "velocity -2147483648");
}

} // namespace
