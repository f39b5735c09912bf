#include "kit/OptionMenu.h"

#include "kit/Bitmap.h"
#include "kit/Frame.h"

namespace kit {

OptionMenu::OptionMenu(const Rect& area, ControlListener* listener, int32_t tag, Bitmap* background,
                       Bitmap* open, int style)
    : ParamDisplay(area, listener, tag, background, style), openImage(open) {
    if (openImage) {
        openImage->retain();
    }
}

OptionMenu::~OptionMenu() {
    if (openImage) {
        openImage->release();
    }
}

void OptionMenu::addEntry(const char* text, int position) {
    if (position < 0 || position >= entryCount()) {
        entries.emplace_back(text ? text : "");
    } else {
        entries.emplace(entries.begin() + position, text ? text : "");
    }
}

void OptionMenu::selectEntry(int position) {
    if (position >= 0 && position < entryCount()) {
        setValue(static_cast<float>(position));
    }
}

const char* OptionMenu::entry(int position) const {
    return position >= 0 && position < entryCount() ? entries[position].c_str() : nullptr;
}

int OptionMenu::currentEntry() const {
    const float v = getValue();
    if (!(v > -1.0f && v < static_cast<float>(entryCount()))) {
        return -1;
    }
    return static_cast<int>(v);
}

void OptionMenu::paint(DrawContext& context) {
    const char* text = entry(currentEntry());
    paintText(context, text ? text : "");
}

void OptionMenu::mouse(DrawContext& context, Point) {
    if (!(context.mouseButtons() & (kLeftButton | kRightButton)) || !getFrame()) {
        return;
    }
    if (openImage) {
        context.drawBitmap(*openImage, size);
    }
    std::vector<const char*> texts;
    for (const std::string& e : entries) {
        texts.push_back(e.c_str());
    }
    // Where the host's thread runs the window the answer comes before openMenu returns, and
    // the click's context draws it; elsewhere it comes in a later round, with a context of
    // its own.
    getFrame()->openMenu({size.left, size.bottom}, texts.data(), entryCount(), currentEntry(),
                         [this, &context](DrawContext* later, int chosen) {
                             menuAnswered(later ? *later : context, chosen);
                         });
}

void OptionMenu::menuAnswered(DrawContext& context, int chosen) {
    if (frameClosing()) {
        return; // the editor was closed while the menu was open: as if dismissed
    }
    if (chosen >= 0) {
        setValue(static_cast<float>(chosen));
        report(context);
    }
    draw(context);
}

} // namespace kit
