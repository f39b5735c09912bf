#include "lv2/Ui.h"

#include "editor/PerformerEditor.h"
#include "kit/Frame.h"
#include "lv2/Plugin.h"
#include "lv2/Uris.h"
#include "platform/EventLoop.h"

#include <lv2/instance-access/instance-access.h>

#include <cmath>
#include <cstring>

namespace lv2 {

namespace {

constexpr uint32_t kFloatProtocol = 0;

const LV2_Feature* findFeature(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features) {
        if (std::strcmp((*features)->URI, uri) == 0) {
            return *features;
        }
    }
    return nullptr;
}

} // namespace

Ui::Ui(Plugin* plugin, LV2UI_Write_Function writeFunction, LV2UI_Controller host)
    : instance(plugin), write(writeFunction), controller(host), ports(controlPorts()),
      programSelector(programPort()) {}

Ui* Ui::create(const char* pluginUri, LV2UI_Write_Function write, LV2UI_Controller controller,
               LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const LV2_Feature* parent = findFeature(features, LV2_UI__parent);
    // Without the host's idle the user's changes could never reach its ports on its own
    // thread: such a host gets no editor rather than one that loses what the user does.
    if (!findFeature(features, LV2_UI__idleInterface)) {
        return nullptr;
    }
    if (!parent || !parent->data || !pluginUri || std::strcmp(pluginUri, kPluginUri) != 0 ||
        !write || !widget) {
        return nullptr;
    }
    const LV2_Feature* access = findFeature(features, LV2_INSTANCE_ACCESS_URI);
    std::unique_ptr<Ui> ui(
        new Ui(access ? static_cast<Plugin*>(access->data) : nullptr, write, controller));
    if (!ui->instance) {
        ui->own = std::make_unique<core::PerformerValues>();
        ui->ownEditor = std::make_unique<editor::PerformerEditor>(*ui->own, &ui->ownHost);
        ui->own->setValueView(ui->ownEditor.get());
    }
    if (const LV2_Feature* touch = findFeature(features, LV2_UI__touch)) {
        const auto* host = static_cast<const LV2UI_Touch*>(touch->data);
        ui->touch = host && host->touch ? host : nullptr;
    }
    core::PerformerModel& model = ui->model();
    editor::PerformerEditor* editor = ui->editor();
    if (!editor) {
        return nullptr;
    }
    Gestures& gestures = ui->gestures();
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        ui->known[i] = model.getParameter(i);
        // Counted before the editor opens: whatever it reports from then on is news.
        ui->begunSeen[i] = gestures.begun(i);
    }
    if (!editor->open(parent->data)) {
        return nullptr;
    }
    gestures.claim(ui.get());
    ui->window = model.getEditorWindow();
    *widget = ui->window;
    if (const LV2_Feature* resize = findFeature(features, LV2_UI__resize)) {
        if (const auto* host = static_cast<const LV2UI_Resize*>(resize->data)) {
            host->ui_resize(host->handle, editor->width(), editor->height());
        }
    }
    return ui.release();
}

Ui::~Ui() {
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        if (grabbed[i]) {
            tellTouch(i, false);
        }
    }
    gestures().disown(this);
    editor::PerformerEditor* editor = this->editor();
    if (!editor) {
        return;
    }
    // Another UI of the same instance may have opened the editor since: that one is not ours
    // to close.
    const platform::WindowLock windows;
    const kit::Frame* frame = editor->getFrame();
    if (frame && frame->windowHandle() == window) {
        editor->close();
    }
    if (own) {
        editor->close();
        own->setValueView(nullptr);
        // The window thread may have closed the editor: it is let finish before the
        // library can go.
        platform::finishWindowThread();
    }
}

core::PerformerModel& Ui::model() const {
    if (instance) {
        return instance->performer();
    }
    return *own;
}

void Ui::setParameter(int32_t index, float value) {
    if (instance) {
        instance->performer().setParameter(index, value);
    } else {
        own->setParameter(index, value);
    }
}

editor::PerformerEditor* Ui::editor() const {
    return instance ? instance->performerEditor() : ownEditor.get();
}

Gestures& Ui::gestures() {
    return instance ? instance->gestures() : ownGestures;
}

void Ui::tellTouch(int32_t index, bool grab) {
    grabbed[index] = grab;
    touch->touch(touch->handle, paramPort(index), grab);
}

bool Ui::hostHolds(int32_t index, float value) const {
    return value == known[index] || (instance && instance->portHolds(index, value));
}

void Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    const int32_t index = portParam(port);
    if (format != kFloatProtocol || size != sizeof(float) || !buffer ||
        (index < 0 && port != kProgramPort)) {
        return;
    }
    float value;
    std::memcpy(&value, buffer, sizeof value);
    if (std::isnan(value)) {
        return;
    }
    if (index < 0) {
        // The program selector: the instance switches in its run, and the values it loads
        // reach the host's ports from the idle; the UI's own object switches here.
        if (!instance) {
            own->setProgram(static_cast<int32_t>(clampToPort(programSelector, value)));
        }
        return;
    }
    const float live = model().getParameter(index);
    value = toRaw(ports[index], value, live);
    if (!hostHolds(index, live)) {
        return; // changed here since: written at the next idle, and the host follows
    }
    known[index] = value;
    if (live != value) {
        setParameter(index, value); // the model stores it, its editor shows it
    }
}

int Ui::idle() {
    core::PerformerModel& m = model();
    if (editor::PerformerEditor* editor = this->editor()) {
        editor->idle();
    }
    Gestures& g = gestures();
    // Only the UI that holds the editor tells its host of gestures; one that lost it lets go.
    const bool tells = touch && g.ownedBy(this);
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        // In this order, so that the value holds all that the gestures counted as ended set,
        // and a value set in a gesture comes with that gesture counted as begun.
        const uint32_t ended = g.ended(i);
        const float live = m.getParameter(i);
        const uint32_t begun = g.begun(i);
        if (tells && begun != begunSeen[i] && !grabbed[i]) {
            tellTouch(i, true);
        }
        if (live != known[i] && !std::isnan(live)) {
            const bool held = instance && instance->portHolds(i, live);
            known[i] = live;
            if (!held) {
                const float shown = toPort(ports[i], live);
                write(controller, paramPort(i), sizeof shown, kFloatProtocol, &shown);
            }
        }
        // A gesture still open stays held, though others ended since the last idle. Compared
        // as a difference, so that counters that wrapped, or an end the editor reported
        // without its begin, still let go.
        const bool open = static_cast<int32_t>(begun - ended) > 0;
        if (grabbed[i] && (!open || !tells)) {
            tellTouch(i, false);
        }
        begunSeen[i] = begun;
    }
    return 0;
}

} // namespace lv2
