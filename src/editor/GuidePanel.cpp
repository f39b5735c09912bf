#include "editor/GuidePanel.h"

#include "editor/PerformerEditor.h"

namespace editor {

namespace {

// One text of a guide: its font, and its rectangle as offsets from the panel's X and Y,
// the right edge from X + W.
struct GuideText {
    int font;
    int size; // 0: the font's own
    int style;
    const char* text;
    int left;
    int top;
    int right;
    int bottom;
    int align = kit::kAlignCentre;
};

constexpr GuideText kQuickGuide[] = {
    {1, 0, 0, "Zabrin", -5, 0, 0, 40},
    {4, 0, 0, "\xE2\x84\xA2", 50, 0, 0, 30}, // the trademark sign, U+2122 in UTF-8
    {6, 0, 0, "keys & mouse as MIDI", 0, 0, 0, 65},
    {3, 12, kit::kUnderline, "Quick Guide", 0, 0, 0, 115},
    {6, 0, 0, "Load Zabrin into the", 0, 70, 0, 90},
    {6, 0, 0, "VSTi rack & turn it on", 0, 80, 0, 100},
    {6, 0, 0, "--- Cubase v3-5 ---", 0, 95, 0, 115},
    {6, 0, 0, "select target track", 0, 105, 0, 125},
    {6, 0, 0, "in arrange window", 0, 115, 0, 135},
    {6, 0, 0, "---- Cubase SX ----", 0, 130, 0, 150},
    {6, 0, 0, "select zabrin as midi", 0, 140, 0, 160},
    {6, 0, 0, "in for target track", 0, 150, 0, 170},
};

// The headings' spaces let the underline run to the "_". Each axis letter sits beside its
// menu: "x" ends just left of the x menu (X + 38 to X + 58, that is X + W - 62 to - 42), "y"
// fills the gap before the y menu (from X + W - 42 to X + W - 29).
constexpr GuideText kAxisLegend[] = {
    {3, 9, kit::kUnderline, "mouse input        _", 0, 10, -8, 25},
    {3, 9, kit::kUnderline, "keyboard input   _", 0, 105, -8, 120},
    {6, 0, 0, "left  x", 0, 28, -63, 38, kit::kAlignRight},
    {6, 0, 0, "y", 58, 28, -29, 38},
    {6, 0, 0, "right  x", 0, 38, -63, 48, kit::kAlignRight},
    {6, 0, 0, "y", 58, 38, -29, 48},
};

template <size_t N>
void drawTexts(kit::DrawContext& context, const groups::ParamDescriptor& panel,
               const GuideText (&texts)[N]) {
    const int x = panel.x;
    const int y = panel.y;
    const int w = panel.width;
    context.setFontColour(kGuideTextColour);
    for (const GuideText& t : texts) {
        context.setFont(t.font, t.size, t.style);
        context.drawString(t.text, {x + t.left, y + t.top, x + w + t.right, y + t.bottom}, false,
                           t.align);
    }
}

} // namespace

GuidePanel::GuidePanel(const kit::Rect& area, kit::ControlListener* listener, int32_t tag)
    : kit::Control(area, listener, tag, nullptr) {}

void GuidePanel::paint(kit::DrawContext& context) {
    const int32_t tag = getTag();
    if (tag != kQuickGuideTag && tag != kAxisLegendTag) {
        return;
    }
    auto* editor = dynamic_cast<PerformerEditor*>(getEditor());
    if (!editor) {
        return;
    }
    const groups::ParamDescriptor* panel = editor->plugin().parameterDescriptor(tag);
    if (!panel) {
        return;
    }
    if (tag == kQuickGuideTag) {
        drawTexts(context, *panel, kQuickGuide);
    } else {
        drawTexts(context, *panel, kAxisLegend);
    }
}

} // namespace editor
