// The faces the editor paints over its key buttons from their groups' state: a computer key
// with its legends, the note text of its assignment and a bevel, and the panel's assignment
// buttons "sustain", "oct-" and "oct+". The groups hold the data and the places; the editor
// draws them.
//
// Threads: the editor's user-interface thread, as every paint.
#pragma once

#include "engine/PanelGroup.h"
#include "groups/QwertyGroup.h"
#include "kit/DrawContext.h"

namespace editor {

// Paints key `index` (0-61) of `qwerty`: legends, note text and bevel, sunken while selected.
void drawQwertyKey(const groups::QwertyGroup& qwerty, int index, kit::DrawContext& context);

// Paints the face of the panel's assignment button `index` (items 6-8); nothing for the
// others.
void drawPanelButton(const engine::PanelGroup& panel, int index, kit::DrawContext& context);

} // namespace editor
