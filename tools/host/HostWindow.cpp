/*
 * Builds and drives the host's top-level Win32 window. The plug-in editor's area sits at the top,
 * with a dark list box under it that keeps the most recent lines of MIDI. A menu bar sits above
 * both, and a separate text window can show a table beside them. HostWindow stores itself in the
 * window's GWLP_USERDATA, so windowProc can route menu opening, menu commands and close requests
 * to it. Each popup is rebuilt as it opens from the MenuState that menuSource returns, and chosen
 * items go to commandHandler. One file-wide accelerator table is applied by pump only to the
 * window most recently made by create.
 */
#include "HostWindow.h"

#include "HostCommands.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

const char* const kClassName = "ZabrinHostWindow";
const char* const kTableClassName = "ZabrinHostTable";
// The outer size of the keys window, in pixels. It opens against the host window's right edge.
constexpr int kTableWidth = 320;
constexpr int kTableHeight = 460;

// The menu bar, left to right; WM_INITMENUPOPUP names a popup by this position.
enum MenuPosition { kMenuPort, kMenuChannel, kMenuProgram, kMenuBank, kMenuHelp, kMenuCount };
// Must stay in MenuPosition order, because fillMenu finds a popup by its index. The '&' marks the
// letter that opens the menu with Alt.
const char* const kMenuTitles[kMenuCount] = {"MIDI &Out", "&Channel", "&Program", "&Bank", "&Help"};

// Page Up and Page Down play nothing in any program: they step through programs, and with
// Ctrl through channels.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL, 'O', kCommandBankOpen},
    {FVIRTKEY | FCONTROL, 'S', kCommandBankSave},
    {FVIRTKEY | FCONTROL | FSHIFT, 'S', kCommandBankSaveAs},
    {FVIRTKEY, VK_F1, kCommandHelpKeys},
    {FVIRTKEY, VK_PRIOR, kCommandProgramPrevious},
    {FVIRTKEY, VK_NEXT, kCommandProgramNext},
    {FVIRTKEY | FCONTROL, VK_PRIOR, kCommandChannelPrevious},
    {FVIRTKEY | FCONTROL, VK_NEXT, kCommandChannelNext},
};

// The one host window whose accelerators pump() translates.
HWND acceleratedWindow = nullptr;
// Created by the first create and then shared by every later window.
HACCEL acceleratorTable = nullptr;

// Repeatedly deletes position 0 until the popup is empty.
void clearMenu(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) {
        DeleteMenu(menu, 0, MF_BYPOSITION);
    }
}

// Appends at the end, using the current item count as the position. MFT_RADIOCHECK draws a checked
// item with a dot. The text is copied into `label` because dwTypeData takes a non-const pointer;
// the menu keeps its own copy of the text.
void addItem(HMENU menu, int id, const std::string& text, bool checked, bool enabled = true) {
    MENUITEMINFOA item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
    item.fType = MFT_STRING | MFT_RADIOCHECK;
    item.fState = (checked ? MFS_CHECKED : MFS_UNCHECKED) | (enabled ? MFS_ENABLED : MFS_GRAYED);
    item.wID = static_cast<UINT>(id);
    std::string label = text;
    item.dwTypeData = label.data();
    InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &item);
}

void addSeparator(HMENU menu) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
}

// A name as a menu shows it: an ampersand would otherwise underline the next letter.
std::string menuText(const std::string& name) {
    // Doubles each ampersand: "R&B" becomes "R&&B", which the menu shows as "R&B".
    std::string text;
    for (char c : name) {
        text += c;
        if (c == '&') {
            text += '&';
        }
    }
    return text;
}
// The client width is never less than this, however narrow the editor is.
constexpr int kMinimumWidth = 480;
constexpr COLORREF kMonitorInk = RGB(0xD8, 0xE0, 0xD0);
constexpr COLORREF kMonitorPaper = RGB(0x1E, 0x22, 0x20);

// Created on the first call and kept for the life of the process, because the brush returned for
// WM_CTLCOLORLISTBOX is used after the handler returns.
HBRUSH monitorBrush() {
    static HBRUSH brush = CreateSolidBrush(kMonitorPaper);
    return brush;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages sent during CreateWindowA, before create stores the pointer, and after the
    // destructor clears it. Every branch checks for null.
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_INITMENUPOPUP:
        // A nonzero high word means the popup is the system menu, which keeps its default items.
        if (self && !HIWORD(lParam)) {
            self->fillMenu(reinterpret_cast<void*>(wParam));
        }
        return 0;
    case WM_COMMAND:
        // Accelerators from pump arrive here as WM_COMMAND with lParam 0, just as menu choices do.
        if (self && lParam == 0) { // from a menu or an accelerator, not a control
            self->command(LOWORD(wParam));
        }
        return 0;
    case WM_SYSCOMMAND:
        // Alt alone (or F10) would put the window into menu mode, where the message loop
        // waits: Alt is a key the user plays. The menus still open with the mouse and with
        // Alt and a menu's letter.
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) {
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CLOSE:
        // Skipping DefWindowProc keeps the window from being destroyed here. The window goes away
        // only in the destructor.
        if (self) {
            self->requestClose(); // the host closes the editor first, then the window
        }
        return 0;
    // Colours the monitor list box: its text and the background behind each line use the set
    // colours, and the returned brush paints the rest.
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

// The keys window: its text fills it.
LRESULT CALLBACK tableProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The low and high words of lParam are the new client width and height. The single child edit
    // control is stretched to fill them.
    if (message == WM_SIZE) {
        HWND text = GetWindow(window, GW_CHILD);
        if (text) {
            MoveWindow(text, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Returns true when the class already exists, so a second create in the same process still
// succeeds. COLOR_BTNFACE + 1 is the Win32 way to name a system colour as a class brush.
bool registerClass(const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A top left corner where the window's title bar can still be grabbed on some screen.
bool onAScreen(int x, int y) {
    // Tests a point 40 pixels right of and 10 pixels below the corner. MONITOR_DEFAULTTONULL
    // returns null when no monitor holds it, so a position saved on a monitor that is now
    // unplugged falls back to CW_USEDEFAULT.
    const POINT titleBar{x + 40, y + 10};
    return MonitorFromPoint(titleBar, MONITOR_DEFAULTTONULL) != nullptr;
}

// The bar owns the popups, so DestroyMenu on the bar or the window's destruction frees them too.
HMENU makeMenuBar() {
    HMENU bar = CreateMenu();
    for (const char* title : kMenuTitles) {
        // Each popup gets its items when it opens; an empty popup would not open at all.
        HMENU popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING | MF_GRAYED, 0, "...");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), title);
    }
    return bar;
}

// Writes the low `bytes` bytes, least significant first: 0x1234 with 2 bytes gives 0x34, then
// 0x12.
void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

// `x` and `y` are optional. Both must be given, and must lie on a screen, before they are used.
std::unique_ptr<HostWindow> HostWindow::create(int editorWidth, int editorHeight, const int* x,
                                               const int* y, std::string& error) {
    if (!registerClass(kClassName, windowProc) || !registerClass(kTableClassName, tableProc)) {
        error = "cannot register the host's window class";
        return nullptr;
    }
    std::unique_ptr<HostWindow> self(new HostWindow);
    self->editorHeight = std::max(editorHeight, 0);
    const int width = std::max(editorWidth, kMinimumWidth);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // The client area asked for is the editor above the monitor. AdjustWindowRect's TRUE assumes a
    // one-line menu bar, and the check after the window is created covers a bar that wraps.
    RECT frame{0, 0, width, self->editorHeight + kMonitorHeight};
    AdjustWindowRect(&frame, style, TRUE);
    const bool placed = x && y && onAScreen(*x, *y);
    HMENU menuBar = makeMenuBar();
    HWND window = CreateWindowA(kClassName, "Zabrin", style, placed ? *x : CW_USEDEFAULT,
                                placed ? *y : CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, menuBar,
                                GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        DestroyMenu(menuBar);
        error = "cannot create the host's window (is there a display?)";
        return nullptr;
    }
    // Set before the list box is created, so messages from here on reach this object.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
    self->window = window;

    // Placed at y = editorHeight, directly under the editor's area. LBS_NOINTEGRALHEIGHT keeps its
    // exact height instead of rounding it to whole lines.
    HWND list = CreateWindowA("LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL,
                              0, self->editorHeight, width, kMonitorHeight, window, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    // A negative height asks for a character height of 13 logical units. The font belongs to this
    // object: the table's edit control uses it too, and the destructor deletes it.
    HFONT font =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
    if (list && font) {
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    self->monitor = list;
    self->font = font;
    // A menu bar that wraps onto a second line in a narrow window makes the inside shorter:
    // grow the window until the inside has the size asked for.
    RECT inside{};
    GetClientRect(window, &inside);
    // Example: a wrapped menu bar that leaves the inside 20 pixels short of editorHeight +
    // kMonitorHeight makes the window 20 pixels taller.
    const int missing = self->editorHeight + kMonitorHeight - inside.bottom;
    if (missing > 0) {
        RECT outside{};
        GetWindowRect(window, &outside);
        SetWindowPos(window, nullptr, 0, 0, outside.right - outside.left,
                     outside.bottom - outside.top + missing, SWP_NOMOVE | SWP_NOZORDER);
    }
    if (!acceleratorTable) {
        acceleratorTable = CreateAcceleratorTableA(const_cast<ACCEL*>(kAccelerators),
                                                   sizeof(kAccelerators) / sizeof(ACCEL));
    }
    // The window created last takes over the accelerators from any earlier one.
    acceleratedWindow = window;
    ShowWindow(window, SW_SHOW);
    return self;
}

// The table goes first. The pointer is cleared before DestroyWindow, so messages sent during
// destruction do not reach this object. The font is deleted last, after every control that drew
// with it is gone.
HostWindow::~HostWindow() {
    if (acceleratedWindow == window) {
        acceleratedWindow = nullptr;
    }
    if (table && IsWindow(static_cast<HWND>(table))) {
        DestroyWindow(static_cast<HWND>(table));
    }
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
    // Drawing is paused while lines are added, so a batch costs one repaint instead of one per
    // line.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& line : lines) {
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
    // Drops the oldest lines from the top. With a full list, adding three lines removes the first
    // three.
    while (SendMessageA(list, LB_GETCOUNT, 0, 0) > kMonitorLines) {
        SendMessageA(list, LB_DELETESTRING, 0, 0);
    }
    // Scrolls so the newest line, at index count - 1, is at the top of the view; the list box
    // shows as many lines before it as fit.
    SendMessageA(list, LB_SETTOPINDEX, SendMessageA(list, LB_GETCOUNT, 0, 0) - 1, 0);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Returns 0 when the list box could not be created.
int HostWindow::lineCount() const {
    return monitor ? static_cast<int>(SendMessageA(static_cast<HWND>(monitor), LB_GETCOUNT, 0, 0))
                   : 0;
}

// The editor sits at the client origin, so editor coordinates are client coordinates and need no
// offset before ClientToScreen.
void HostWindow::editorToScreen(int& x, int& y) const {
    POINT p{x, y};
    ClientToScreen(static_cast<HWND>(window), &p);
    x = p.x;
    y = p.y;
}

// The whole window in screen coordinates, including its frame, caption and menu bar.
void HostWindow::screenRect(int& left, int& top, int& right, int& bottom) const {
    RECT r{};
    GetWindowRect(static_cast<HWND>(window), &r);
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
}

// Repaints the window, its frame and all of its children first, so the capture shows current
// pixels. GetWindowDC covers the non-client area too. The pixels are taken as a 32-bit DIB and
// rewritten as a 24-bit BMP in memory before the file is opened, so a failed capture leaves no
// file behind.
bool HostWindow::saveBitmap(const std::string& path, std::string& error) const {
    auto* hwnd = static_cast<HWND>(window);
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DrawMenuBar(hwnd);
    RECT outside{};
    GetWindowRect(hwnd, &outside);
    const int width = outside.right - outside.left;
    const int height = outside.bottom - outside.top;
    if (width <= 0 || height <= 0) {
        error = "the window has no size to capture";
        return false;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row in `bits`.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC source = GetWindowDC(hwnd);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    std::vector<uint8_t> file;
    if (memory && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
        // Makes sure GDI has finished drawing into `bits` before the loop below reads them.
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
        // 54 is the 14-byte file header plus the 40-byte BITMAPINFOHEADER, and marks where the
        // pixels start.
        putLittleEndian(file, 54 + pixelBytes, 4);
        putLittleEndian(file, 0, 4);
        putLittleEndian(file, 54, 4);
        putLittleEndian(file, 40, 4);
        putLittleEndian(file, static_cast<uint32_t>(width), 4);
        // A positive height here marks the file as bottom-up, which is why the loop below writes
        // the bottom row first.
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
                // Copies each pixel's first three bytes and drops its fourth.
                file.insert(file.end(), row + 4 * x, row + 4 * x + 3); // blue, green, red
            }
            file.insert(file.end(), rowBytes - 3 * static_cast<uint32_t>(width), 0);
        }
    }
    // Frees the GDI objects on both the success and the failure path, before the error checks.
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
    // fclose is checked as well, because buffered bytes are written when the file closes.
    if (std::fclose(out) != 0 || !written) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Works out which bar position the opening popup belongs to, and ignores popups that are not on
// the bar. Without a menuSource, the menus show a default MenuState.
void HostWindow::fillMenu(void* popupHandle) {
    auto* popup = static_cast<HMENU>(popupHandle);
    HMENU bar = GetMenu(static_cast<HWND>(window));
    int which = -1;
    for (int i = 0; i < kMenuCount; ++i) {
        if (GetSubMenu(bar, i) == popup) {
            which = i;
        }
    }
    if (which < 0) {
        return;
    }
    const MenuState state = menuSource ? menuSource() : MenuState{};
    clearMenu(popup);
    switch (which) {
    case kMenuPort:
        // "None" is checked when no port is chosen, which is when the port index is negative.
        addItem(popup, kCommandPortNone, "&None (monitor only)", state.port < 0);
        if (!state.ports.empty()) {
            addSeparator(popup);
        }
        // Ports beyond the range of command ids are left off the menu.
        for (size_t i = 0;
             i < state.ports.size() && kCommandPortFirst + static_cast<int>(i) <= kCommandPortLast;
             ++i) {
            addItem(popup, kCommandPortFirst + static_cast<int>(i), menuText(state.ports[i]),
                    state.port == static_cast<int>(i));
        }
        break;
    case kMenuChannel:
        // Channels 1 to 9 get their digit as the menu letter. Channels 10 to 16 get none.
        for (int channel = 1; channel <= 16; ++channel) {
            addItem(popup, kCommandChannelFirst + channel - 1,
                    (channel < 10 ? "&" : "") + std::to_string(channel), state.channel == channel);
        }
        addSeparator(popup);
        // The tab right-aligns the shortcut text. Previous is greyed at channel 1, and Next at
        // channel 16.
        addItem(popup, kCommandChannelPrevious, "&Previous\tCtrl+Page Up", false,
                state.channel > 1);
        addItem(popup, kCommandChannelNext, "Ne&xt\tCtrl+Page Down", false, state.channel < 16);
        break;
    case kMenuProgram:
        for (size_t i = 0; i < state.programs.size() &&
                           kCommandProgramFirst + static_cast<int>(i) <= kCommandProgramLast;
             ++i) {
            // Programs 0 to 9 get their digit as the menu letter: program 3 reads "&3  name".
            const std::string number = i < 10 ? "&" + std::to_string(i) : std::to_string(i);
            addItem(popup, kCommandProgramFirst + static_cast<int>(i),
                    number + "  " + menuText(state.programs[i]),
                    state.program == static_cast<int>(i));
        }
        addSeparator(popup);
        addItem(popup, kCommandProgramPrevious, "&Previous\tPage Up", false, state.program > 0);
        // Next is greyed on the last program: with ten programs, at program 9.
        addItem(popup, kCommandProgramNext, "Ne&xt\tPage Down", false,
                state.program + 1 < static_cast<int>(state.programs.size()));
        break;
    case kMenuBank:
        addItem(popup, kCommandBankOpen, "&Open...\tCtrl+O", false);
        addItem(popup, kCommandBankSave, "&Save\tCtrl+S", false);
        addItem(popup, kCommandBankSaveAs, "Save &As...\tCtrl+Shift+S", false);
        break;
    case kMenuHelp:
        addItem(popup, kCommandHelpKeys, "&Keys of this program\tF1", false);
        addSeparator(popup);
        addItem(popup, kCommandHelpAbout, "&About Zabrin", false);
        break;
    default:
        break;
    }
}

// Menu choices and accelerators end here. Without a handler they do nothing.
void HostWindow::command(int id) {
    if (commandHandler) {
        commandHandler(id);
    }
}

bool HostWindow::chooseBankFile(bool forSaving, std::string& path) {
    char file[MAX_PATH] = {};
    // A path is prefilled only when it leaves room for the terminator. string::copy writes none,
    // so the zeroed buffer supplies it.
    if (!path.empty() && path.size() < MAX_PATH) {
        path.copy(file, path.size());
    }
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = static_cast<HWND>(window);
    // Pairs of display text and pattern, separated by '\0'. The literal's own terminator supplies
    // the final double '\0'.
    dialog.lpstrFilter = "Banks of programs (*.fxb)\0*.fxb\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = "fxb";
    // OFN_NOCHANGEDIR keeps the process's current directory. lpstrDefExt adds ".fxb" to a name
    // typed without an extension.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                   (forSaving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    dialog.lpstrTitle = forSaving ? "Save the programs as a bank" : "Open a bank of programs";
    const BOOL chosen = forSaving ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    // A cancelled dialog leaves `path` as it was.
    if (!chosen) {
        return false;
    }
    path = file;
    return true;
}

void HostWindow::showMessage(const std::string& title, const std::string& text, bool problem) {
    // Modal: this returns only after the box is dismissed.
    MessageBoxA(static_cast<HWND>(window), text.c_str(), title.c_str(),
                MB_OK | (problem ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void HostWindow::showTable(const std::string& title, const std::string& text) {
    // The table window is made on first use and reused afterwards. When the user has closed it,
    // IsWindow fails and a new one is built.
    auto* shown = static_cast<HWND>(table);
    if (!shown || !IsWindow(shown)) {
        RECT beside{};
        GetWindowRect(static_cast<HWND>(window), &beside);
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        // Passing the host window as the parent of an overlapped window makes the host its owner,
        // so it stays above the host and goes away with it.
        shown =
            CreateWindowExA(WS_EX_TOOLWINDOW, kTableClassName, title.c_str(), style, beside.right,
                            beside.top, kTableWidth, kTableHeight, static_cast<HWND>(window),
                            nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!shown) {
            return;
        }
        RECT inside{};
        GetClientRect(shown, &inside);
        HWND edit = CreateWindowA(
            "EDIT", "",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
            inside.right, inside.bottom, shown, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (edit && font) {
            SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        table = shown;
    }
    SetWindowTextA(shown, title.c_str());
    // The title and the text are replaced on every call, whether the window is new or reused.
    SetWindowTextA(GetWindow(shown, GW_CHILD), text.c_str());
    ShowWindow(shown, SW_SHOWNA); // the keys keep playing into the window they played into
}

bool HostWindow::tableShown() const {
    return table && IsWindow(static_cast<HWND>(table));
}

void HostWindow::pump(int waitMs) {
    // Each call empties the queue, and whatever comes after it ends the wait: a wait that
    // ends without news leaves nothing to look at. An idle window then costs one wait per
    // call, not a wait and a look (under Wine, each a round trip to its server).
    if (waitMs > 0 && MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(waitMs),
                                                QS_ALLINPUT) == WAIT_TIMEOUT) {
        return;
    }
    // Empties the queue for every window of the thread. Messages for the table window and for
    // dialogs are dispatched without accelerators.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        const bool ours = acceleratedWindow && (message.hwnd == acceleratedWindow ||
                                                IsChild(acceleratedWindow, message.hwnd));
        // A translated accelerator has already been sent to windowProc as WM_COMMAND, so the
        // message is not dispatched a second time.
        if (ours && TranslateAcceleratorA(acceleratedWindow, acceleratorTable, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace host
