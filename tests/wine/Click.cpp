/*
 * Holds the button down on this thread and releases it from a helper thread after 150 ms and
 * whileHeld, pumping messages until then.
 */
#include "Click.h"

#include "EditorWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace wine_test {

void click(host::InputInjector& input, POINT screen, host::MouseButton button,
           const std::function<void()>& whileHeld) {
    ASSERT_TRUE(input.moveCursor(screen.x, screen.y));
    std::atomic<bool> released{false};
    ASSERT_TRUE(input.buttonDown(button));
    std::thread releaser([&] {
        Sleep(150);
        if (whileHeld) {
            whileHeld();
        }
        input.buttonUp(button);
        released = true;
    });
    while (!released) {
        EditorWindow::pump();
        Sleep(1);
    }
    releaser.join();
    // The pause and the last pump let the messages caused by the release be dispatched before
    // returning.
    Sleep(20);
    EditorWindow::pump();
}

} // namespace wine_test
