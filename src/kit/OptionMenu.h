// A menu of text entries: shows the current entry (its value is the entry's position) and,
// on a left or right click, opens a system menu below itself; choosing an entry sets the
// value to its position, reports and draws. Choosing the current entry again reports too.
// A menu during which the host closes the editor counts as dismissed.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/ParamDisplay.h"

#include <string>
#include <vector>

namespace kit {

class OptionMenu : public ParamDisplay {
public:
    // `openImage` (may be null) is the bitmap shown while the system menu is open.
    OptionMenu(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background,
               Bitmap* openImage, int style);
    ~OptionMenu() override;

    // Inserts `text` at `position`, or appends it when the position is outside the entries.
    void addEntry(const char* text, int position = -1);
    // Makes the entry at `position` current; a position outside the entries changes nothing.
    void selectEntry(int position);
    int entryCount() const { return static_cast<int>(entries.size()); }
    const char* entry(int position) const;
    // The position of the current entry, -1 when the value names none.
    int currentEntry() const;

    void mouse(DrawContext& context, Point where) override;
    // The menu's answer: the entry chosen, or -1 for none.
    void menuAnswered(DrawContext& context, int chosen);

protected:
    void paint(DrawContext& context) override;

private:
    std::vector<std::string> entries;
    Bitmap* openImage;
};

} // namespace kit
