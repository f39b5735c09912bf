// The real DLL's editor in a window of the test: effEditOpen makes a 554 x 250 child window
// that shows the panel with the piano's borders and the arrow drawn in, effEditClose
// destroys it, and opening and closing again and again leaves no GDI or USER object behind.
#include "EditorWindow.h"
#include "PluginFixture.h"

using namespace wine_test;

namespace {

constexpr int kWidth = 554;
constexpr int kHeight = 250;
constexpr Rgb kLineColour{33, 33, 33};

class EditorWindowTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        plugin->dispatch(vst::effMainsChanged, 0, 1);
    }
    void TearDown() override {
        if (plugin && window.editor()) {
            plugin->dispatch(vst::effEditClose);
        }
    }
    void open() {
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
    }

    EditorWindow window{kWidth, kHeight};
};

TEST_F(EditorWindowTest, OpenMakesAChildWindowOfTheEditorsSizeAndCloseDestroysIt) {
    vst::ERect* rect = nullptr;
    ASSERT_EQ(plugin->dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, kWidth);
    EXPECT_EQ(rect->bottom - rect->top, kHeight);

    open();
    HWND editor = window.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(IsChild(window.handle(), editor));
    EXPECT_TRUE(IsWindowVisible(editor));
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);

    plugin->dispatch(vst::effEditClose);
    EditorWindow::pump();
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(window.editor(), nullptr);
    plugin->dispatch(vst::effEditClose); // a second close and an idle while closed: harmless
    plugin->dispatch(vst::effEditIdle);
}

TEST_F(EditorWindowTest, PanelShowsThePianosBordersAndTheArrow) {
    open();
    const EditorWindow::Capture shot = window.capture();
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    const POINT onLines[] = {{25, 190},  {25, 241},  {530, 190}, {530, 241}, {245, 179},
                             {245, 187}, {244, 186}, {243, 185}, {246, 186}, {247, 185}};
    for (POINT p : onLines) {
        EXPECT_EQ(shot.at(p.x, p.y), kLineColour) << p.x << "," << p.y;
    }
    // Each line stops before its end point, where the panel's own pixel shows.
    HMODULE dll = GetModuleHandleA("zabrin.dll");
    ASSERT_NE(dll, nullptr);
    HBITMAP panel = static_cast<HBITMAP>(
        LoadImageA(dll, MAKEINTRESOURCEA(128), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(panel, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, panel);
    const POINT lineEnds[] = {{25, 242}, {530, 242}, {245, 178}, {242, 184}, {248, 184}};
    for (POINT p : lineEnds) {
        const COLORREF c = GetPixel(dc, p.x, p.y);
        const Rgb expected{GetRValue(c), GetGValue(c), GetBValue(c)};
        EXPECT_NE(expected, kLineColour) << "the panel itself has the line's colour here";
        EXPECT_EQ(shot.at(p.x, p.y), expected) << p.x << "," << p.y;
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(panel);
}

// The process's live GDI and USER objects. Windows counts them in GetGuiResources. Wine 8
// answers 0 there, but its handle lookup takes a handle's bare table index, so asking every
// index for its object counts them there.
struct ObjectCounts {
    DWORD gdiResources;
    DWORD userResources;
    int gdiIndexed;
    int userIndexed;
    bool operator==(const ObjectCounts& o) const {
        return gdiResources == o.gdiResources && userResources == o.userResources &&
               gdiIndexed == o.gdiIndexed && userIndexed == o.userIndexed;
    }
};

ObjectCounts countObjects() {
    ObjectCounts c{GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                   GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0, 0};
    for (uintptr_t index = 1; index < 0x10000; ++index) {
        c.gdiIndexed += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
        c.userIndexed += IsWindow(reinterpret_cast<HWND>(index)) != 0;
    }
    return c;
}

std::ostream& operator<<(std::ostream& out, const ObjectCounts& c) {
    return out << "GDI " << c.gdiResources << "/" << c.gdiIndexed << ", USER " << c.userResources
               << "/" << c.userIndexed;
}

TEST_F(EditorWindowTest, FiftyOpenCloseCyclesLeaveTheObjectCountsWhereTheyWere) {
    auto cycle = [&] {
        open();
        plugin->dispatch(vst::effEditIdle);
        plugin->dispatch(vst::effEditClose);
        EditorWindow::pump();
    };
    cycle(); // whatever the system sets up once (fonts, window class) is there from now on
    const ObjectCounts before = countObjects();

    // The count sees objects: one brush more shows.
    HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
    const ObjectCounts withProbe = countObjects();
    EXPECT_TRUE(withProbe.gdiResources > before.gdiResources ||
                withProbe.gdiIndexed > before.gdiIndexed)
        << before << " then " << withProbe;
    DeleteObject(probe);

    for (int i = 0; i < 50; ++i) {
        cycle();
    }
    EXPECT_EQ(countObjects(), before) << "before: " << before;
}

} // namespace
