/*
 * Creates a visible topmost popup window at a fixed screen spot for an editor to open in, then
 * reads back what that window's first child painted, maps child coordinates to screen points, and
 * drains this thread's message queue. The constructor registers the class, creates the window and
 * pumps; the destructor destroys it and pumps again. capture copies the child's client area
 * through a 32-bit top-down DIB section into row-major Rgb pixels, and writeBmp stores such a
 * capture as a 24-bit bottom-up BMP.
 */
#include "EditorWindow.h"

#include <cstdio>

namespace wine_test {

namespace {
const char kClass[] = "ZabrinTestHostWindow";

void registerClass() {
    WNDCLASSA windowClass{};
    // With DefWindowProcA as its procedure, the host window does no handling of its own.
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass); // fails harmlessly when already registered
}
} // namespace

EditorWindow::EditorWindow(int width, int height) {
    GetDesktopWindow(); // the desktop is up before windows and the cursor are used
    registerClass();
    window =
        CreateWindowExA(WS_EX_TOPMOST, kClass, "Zabrin test host", WS_POPUP | WS_VISIBLE, kLeft,
                        kTop, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Dispatches the messages that creation queued before the caller goes on.
    pump();
}

EditorWindow::~EditorWindow() {
    if (window) {
        DestroyWindow(window);
    }
    // Runs even when creation failed, so messages from the destruction are handled before the
    // object is gone.
    pump();
}

HWND EditorWindow::editor() const {
    // The child at the top of the Z order, or null when there is none.
    return GetWindow(window, GW_CHILD);
}

EditorWindow::Capture EditorWindow::capture() const {
    Capture c;
    HWND child = editor();
    if (!child) {
        return c;
    }
    UpdateWindow(child); // any pending paint first
    RECT client{};
    GetClientRect(child, &client);
    // A client rectangle's left and top are 0, so right and bottom are the width and height.
    c.width = client.right;
    c.height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = -c.height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC source = GetDC(child);
    HDC target = CreateCompatibleDC(source);
    HGDIOBJ previous = SelectObject(target, dib);
    BitBlt(target, 0, 0, c.width, c.height, source, 0, 0, SRCCOPY);
    // Makes sure the BitBlt has finished before its bits are read through the DIB pointer.
    GdiFlush();
    const auto* p = static_cast<const uint8_t*>(bits);
    c.pixels.reserve(static_cast<size_t>(c.width) * c.height);
    for (int i = 0; i < c.width * c.height; ++i) {
        // Each 32-bit DIB pixel is stored as blue, green, red, unused; for pixel 3, bytes 12 to 15
        // give red from p[14] and blue from p[12].
        c.pixels.push_back({p[4 * i + 2], p[4 * i + 1], p[4 * i]});
    }
    SelectObject(target, previous);
    DeleteDC(target);
    ReleaseDC(child, source);
    DeleteObject(dib);
    return c;
}

POINT EditorWindow::toScreen(int x, int y) const {
    POINT p{x, y};
    // Without an editor child, the point is taken as relative to the host window's client area.
    ClientToScreen(editor() ? editor() : window, &p);
    return p;
}

void EditorWindow::pump() {
    MSG message;
    // PM_REMOVE takes each message off the queue; the loop ends as soon as it is empty and never
    // waits.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool writeBmp(const EditorWindow::Capture& capture, const char* path) {
    // Each BMP row is padded to a multiple of 4 bytes: width 554 gives 1662 bytes, rounded up to
    // 1664.
    const int stride = (capture.width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride) * capture.height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = capture.width;
    info.biHeight = capture.height; // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageSize;
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        return false;
    }
    bool ok = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
              std::fwrite(&info, sizeof(info), 1, out) == 1;
    // Only the first 3 * width bytes are rewritten, so the padding bytes stay zero in every row.
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int y = capture.height - 1; ok && y >= 0; --y) {
        for (int x = 0; x < capture.width; ++x) {
            const Rgb c = capture.at(x, y);
            row[3 * x] = c.blue;
            row[3 * x + 1] = c.green;
            row[3 * x + 2] = c.red;
        }
        ok = std::fwrite(row.data(), row.size(), 1, out) == 1;
    }
    // The file is closed even after a failed write, and a failing close also reports false.
    return std::fclose(out) == 0 && ok;
}

} // namespace wine_test
