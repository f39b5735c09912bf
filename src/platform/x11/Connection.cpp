#include "platform/x11/Connection.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <thread>

namespace x11 {

namespace {

// A server that many clients reach at once turns some away for a moment (connect() answers
// EAGAIN while its queue of new clients is full): the pauses between the tries, 150 ms in
// all. Only a failure to reach the server is tried again; a malformed display name, a
// refused authorisation or a missing screen are answered at once.
constexpr int kRetryPauseMilliseconds[] = {10, 20, 40, 80};

xcb_connection_t* reachServer(int& screenNumber) {
    for (int attempt = 0;; ++attempt) {
        // xcb_connect always answers a connection object, in error when it failed.
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        const int error = xcb_connection_has_error(connection);
        if (error == 0) {
            return connection;
        }
        xcb_disconnect(connection);
        if (error != XCB_CONN_ERROR ||
            attempt >= static_cast<int>(std::size(kRetryPauseMilliseconds))) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMilliseconds[attempt]));
    }
}

} // namespace

xcb_connection_t* connectDisplay(xcb_screen_t*& screen) {
    int screenNumber = 0;
    xcb_connection_t* connection = reachServer(screenNumber);
    if (!connection) {
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    screen = it.data;
    return connection;
}

bool pointerIn(xcb_connection_t* connection, xcb_window_t window, int& x, int& y) {
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr);
    if (!reply) {
        return false; // the window is gone, or the connection
    }
    const bool same = reply->same_screen != 0;
    x = reply->win_x;
    y = reply->win_y;
    std::free(reply);
    return same;
}

bool takesOurPixels(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (screen->root_depth != 24) {
        return false;
    }
    const uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const uint8_t*>(&probe) == 1;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) {
        return false;
    }
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0;
         xcb_format_next(&f)) {
        if (f.data->depth == 24) {
            return f.data->bits_per_pixel == 32;
        }
    }
    return false;
}

} // namespace x11
