// The VST3 binary interface, part four: the editor's view, the host's frame around it, and
// on Linux the host's run loop. See Vst3Base.h for the rules these declarations follow.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

// The parent handed to IPlugView::attached is a HWND.
constexpr const char* kPlatformTypeHWND = "HWND";
// The parent handed to IPlugView::attached is an X11 window ID that supports XEmbed.
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// A view's rectangle in pixels.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class IPlugFrame;

// The plug-in's editor as the host sees it.
class IPlugView : public FUnknown {
public:
    virtual tresult VST3CALL isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult VST3CALL attached(void* parent, FIDString type) = 0;
    virtual tresult VST3CALL removed() = 0;
    virtual tresult VST3CALL onWheel(float distance) = 0;
    virtual tresult VST3CALL onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3CALL onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult VST3CALL getSize(ViewRect* size) = 0;
    virtual tresult VST3CALL onSize(ViewRect* newSize) = 0;
    virtual tresult VST3CALL onFocus(TBool state) = 0;
    virtual tresult VST3CALL setFrame(IPlugFrame* frame) = 0;
    virtual tresult VST3CALL canResize() = 0;
    virtual tresult VST3CALL checkSizeConstraint(ViewRect* rect) = 0;
    static constexpr Uid iid = platformUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

// The host's window around a view.
class IPlugFrame : public FUnknown {
public:
    virtual tresult VST3CALL resizeView(IPlugView* view, ViewRect* newSize) = 0;
    static constexpr Uid iid = platformUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

using FileDescriptor = int;     // a file descriptor the run loop watches
using TimerInterval = uint64_t; // milliseconds between timer calls

// Called by the host's run loop when a registered descriptor is readable.
class IEventHandler : public FUnknown {
public:
    virtual void VST3CALL onFDIsSet(FileDescriptor fd) = 0;
    static constexpr Uid iid = platformUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

// Called by the host's run loop at a registered interval.
class ITimerHandler : public FUnknown {
public:
    virtual void VST3CALL onTimer() = 0;
    static constexpr Uid iid = platformUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

// The host's run loop on Linux, asked for from the frame or the factory's host context.
class IRunLoop : public FUnknown {
public:
    virtual tresult VST3CALL registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult VST3CALL unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult VST3CALL registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult VST3CALL unregisterTimer(ITimerHandler* handler) = 0;
    static constexpr Uid iid = platformUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

static_assert(sizeof(ViewRect) == 16, "ViewRect layout");

} // namespace vst3
