// The editor's window on Windows: a child window of a class that the module registers while
// at least one editor window exists, so that no class outlives the module's code. Hosts that
// give each plug-in window a thread of its own open and close editors on several threads at
// once, so the count of windows and the class's registration change together under a lock. Paint,
// button-down and wheel messages go to the window's listener; a wheel it does not use goes on
// to the parent.
#include "platform/ChildWindow.h"

#include "platform/EventLoop.h"
#include "platform/Module.h"
#include "platform/win32/CanvasImpl.h"

#include <windows.h>
#include <windowsx.h>

namespace platform {

struct ChildWindow::Impl {
    HWND window = nullptr;
    WindowEvents& events;
};

} // namespace platform

namespace {

constexpr char kClassName[] = "ZabrinEditorWindow";

// A slim reader/writer lock needs no initialisation and holds no handle or memory, so the
// module leaves nothing behind when it is unloaded (a static std::mutex of the threads
// runtime allocates on first use and is never destroyed).
SRWLOCK classLock = SRWLOCK_INIT;
int registeredWindows = 0; // under classLock

class ClassLock {
public:
    ClassLock() { AcquireSRWLockExclusive(&classLock); }
    ~ClassLock() { ReleaseSRWLockExclusive(&classLock); }
    ClassLock(const ClassLock&) = delete;
    ClassLock& operator=(const ClassLock&) = delete;
};

HINSTANCE instance() {
    HINSTANCE module = static_cast<HINSTANCE>(platform::moduleHandle());
    return module ? module : GetModuleHandleA(nullptr);
}

// A window procedure is a boundary too: Windows calls it from its own frames, so no
// exception may leave it. A paint or click that runs out of memory is dropped.
void paintSafely(platform::ChildWindow::Impl& self, HDC dc, const RECT& area) {
    try {
        auto impl = std::make_unique<platform::Canvas::Impl>();
        impl->dc = dc;
        platform::Canvas canvas(std::move(impl));
        self.events.paint(canvas, {area.left, area.top, area.right, area.bottom});
    } catch (...) {
    }
}

void mouseDownSafely(platform::ChildWindow::Impl& self, platform::Point where,
                     platform::MouseButton button) {
    try {
        self.events.mouseDown(where, button);
    } catch (...) {
    }
}

bool mouseWheelSafely(platform::ChildWindow::Impl& self, platform::Point where, int delta) {
    try {
        return self.events.mouseWheel(where, delta);
    } catch (...) {
        return true; // used, as far as the host is concerned
    }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self =
        reinterpret_cast<platform::ChildWindow::Impl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self) {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            if (dc) {
                paintSafely(*self, dc, paint.rcPaint);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1; // the frame paints every pixel
        // The messages name logical buttons: with swapped buttons a press of the physical
        // right button arrives as WM_LBUTTONDOWN.
        case WM_LBUTTONDOWN:
            mouseDownSafely(*self, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                            platform::MouseButton::kPrimary);
            return 0;
        case WM_RBUTTONDOWN:
            mouseDownSafely(*self, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                            platform::MouseButton::kSecondary);
            return 0;
        case WM_MBUTTONDOWN:
            mouseDownSafely(*self, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                            platform::MouseButton::kMiddle);
            return 0;
        case WM_MOUSEWHEEL: {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; // screen coordinates
            ScreenToClient(window, &at);
            if (mouseWheelSafely(*self, {at.x, at.y}, GET_WHEEL_DELTA_WPARAM(wParam))) {
                return 0;
            }
            break; // DefWindowProc hands it to the host's window
        }
        default:
            break;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClass() {
    ClassLock lock;
    if (registeredWindows++ > 0) {
        return true;
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance();
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        --registeredWindows;
        return false;
    }
    return true;
}

void unregisterClass() {
    ClassLock lock;
    if (--registeredWindows == 0) {
        UnregisterClassA(kClassName, instance());
    }
}

} // namespace

namespace platform {

ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

ChildWindow::~ChildWindow() {
    if (self->window) {
        SetWindowLongPtrA(self->window, GWLP_USERDATA, 0);
        DestroyWindow(self->window);
        unregisterClass();
    }
}

std::unique_ptr<ChildWindow> ChildWindow::create(WindowHandle parent, const Rect& area,
                                                 WindowEvents& events) {
    if (!parent) {
        return nullptr;
    }
    // Everything that may run out of memory comes before the window and the class, so that a
    // failure leaves neither behind, nor a window pointing at a freed listener.
    std::unique_ptr<ChildWindow> made(
        new ChildWindow(std::unique_ptr<Impl>(new Impl{nullptr, events})));
    if (!registerClass()) {
        return nullptr;
    }
    HWND window =
        CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area.left,
                        area.top, area.right - area.left, area.bottom - area.top,
                        static_cast<HWND>(parent), nullptr, instance(), made->self.get());
    if (!window) {
        unregisterClass();
        return nullptr;
    }
    made->self->window = window;
    return made;
}

WindowHandle ChildWindow::handle() const {
    return self->window;
}

std::unique_ptr<Canvas> ChildWindow::canvas() {
    auto impl = std::make_unique<Canvas::Impl>();
    impl->dc = GetDC(self->window);
    impl->releaseTo = impl->dc ? self->window : nullptr;
    return std::make_unique<Canvas>(std::move(impl));
}

Point ChildWindow::cursor() const {
    POINT p{0, 0};
    GetCursorPos(&p);
    ScreenToClient(self->window, &p);
    return {p.x, p.y};
}

int ChildWindow::popupMenu(Point where, const char* const* entries, int count, int checked) {
    HMENU menu = CreatePopupMenu();
    if (!menu) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        AppendMenuA(menu, MF_STRING | (i == checked ? MF_CHECKED : MF_UNCHECKED),
                    static_cast<UINT_PTR>(i + 1), entries[i]);
    }
    POINT p{where.x, where.y};
    ClientToScreen(self->window, &p);
    const int chosen = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, p.x, p.y,
                       0, self->window, nullptr));
    DestroyMenu(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

int64_t milliseconds() {
    return static_cast<int64_t>(GetTickCount64());
}

void sleepMilliseconds(int ms) {
    Sleep(static_cast<DWORD>(ms));
}

void dispatchPaintMessage() {
    MSG message;
    if (PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

void refreshInputState() {}

} // namespace platform
