#include "HostWindow.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

const char* const kClassName = "ZabrinHostWindow";
constexpr int kMinimumWidth = 480;
constexpr COLORREF kMonitorInk = RGB(0xD8, 0xE0, 0xD0);
constexpr COLORREF kMonitorPaper = RGB(0x1E, 0x22, 0x20);

HBRUSH monitorBrush() {
    static HBRUSH brush = CreateSolidBrush(kMonitorPaper);
    return brush;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CLOSE:
        if (self) {
            self->requestClose(); // the host closes the editor first, then the window
        }
        return 0;
    case WM_CTLCOLORLISTBOX: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, kMonitorInk);
        SetBkColor(dc, kMonitorPaper);
        return reinterpret_cast<LRESULT>(monitorBrush());
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool registerClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

std::unique_ptr<HostWindow> HostWindow::create(int editorWidth, int editorHeight,
                                               std::string& error) {
    if (!registerClass()) {
        error = "cannot register the host's window class";
        return nullptr;
    }
    std::unique_ptr<HostWindow> self(new HostWindow);
    self->editorHeight = std::max(editorHeight, 0);
    const int width = std::max(editorWidth, kMinimumWidth);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, width, self->editorHeight + kMonitorHeight};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA(kClassName, "Zabrin", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        error = "cannot create the host's window (is there a display?)";
        return nullptr;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
    self->window = window;

    HWND list = CreateWindowA("LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                              0, self->editorHeight, width, kMonitorHeight, window, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    HFONT font =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    if (list && font) {
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    self->monitor = list;
    self->font = font;
    ShowWindow(window, SW_SHOW);
    return self;
}

HostWindow::~HostWindow() {
    if (window) {
        SetWindowLongPtrA(static_cast<HWND>(window), GWLP_USERDATA, 0);
        DestroyWindow(static_cast<HWND>(window)); // the list goes with it
    }
    if (font) {
        DeleteObject(static_cast<HFONT>(font));
    }
}

void HostWindow::addLines(const std::vector<std::string>& lines) {
    auto* list = static_cast<HWND>(monitor);
    if (!list || lines.empty()) {
        return;
    }
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& line : lines) {
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    while (SendMessageA(list, LB_GETCOUNT, 0, 0) > kMonitorLines) {
        SendMessageA(list, LB_DELETESTRING, 0, 0);
    }
    SendMessageA(list, LB_SETTOPINDEX, SendMessageA(list, LB_GETCOUNT, 0, 0) - 1, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

int HostWindow::lineCount() const {
    return monitor ? static_cast<int>(SendMessageA(static_cast<HWND>(monitor), LB_GETCOUNT, 0, 0))
                   : 0;
}

void HostWindow::editorToScreen(int& x, int& y) const {
    POINT p{x, y};
    ClientToScreen(static_cast<HWND>(window), &p);
    x = p.x;
    y = p.y;
}

void HostWindow::screenRect(int& left, int& top, int& right, int& bottom) const {
    RECT r{};
    GetWindowRect(static_cast<HWND>(window), &r);
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
}

bool HostWindow::saveBitmap(const std::string& path, std::string& error) const {
    auto* hwnd = static_cast<HWND>(window);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0) {
        error = "the window has no inside to capture";
        return false;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC source = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    std::vector<uint8_t> file;
    if (memory && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        SelectObject(memory, old);
    }
    if (copied) {
        // A 24-bit bottom-up BMP: rows padded to four bytes.
        const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
        const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
        file.reserve(54 + pixelBytes);
        file.push_back('B');
        file.push_back('M');
        putLittleEndian(file, 54 + pixelBytes, 4);
        putLittleEndian(file, 0, 4);
        putLittleEndian(file, 54, 4);
        putLittleEndian(file, 40, 4);
        putLittleEndian(file, static_cast<uint32_t>(width), 4);
        putLittleEndian(file, static_cast<uint32_t>(height), 4);
        putLittleEndian(file, 1, 2);
        putLittleEndian(file, 24, 2);
        putLittleEndian(file, 0, 4); // BI_RGB
        putLittleEndian(file, pixelBytes, 4);
        putLittleEndian(file, 2835, 4); // 72 dpi
        putLittleEndian(file, 2835, 4);
        putLittleEndian(file, 0, 4);
        putLittleEndian(file, 0, 4);
        const auto* pixels = static_cast<const uint8_t*>(bits);
        for (int y = height - 1; y >= 0; --y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                file.insert(file.end(), row + 4 * x, row + 4 * x + 3); // blue, green, red
            }
            file.insert(file.end(), rowBytes - 3 * static_cast<uint32_t>(width), 0);
        }
    }
    if (bitmap) {
        DeleteObject(bitmap);
    }
    if (memory) {
        DeleteDC(memory);
    }
    ReleaseDC(hwnd, source);
    if (!copied) {
        error = "cannot copy the window's pixels";
        return false;
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot create " + path;
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void HostWindow::pump(int waitMs) {
    if (waitMs > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs), QS_ALLINPUT);
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace host
