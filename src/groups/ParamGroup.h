// The base of the three parameter groups. A group owns the live values and descriptors of
// its items and answers two operations: `onChange` (an item's value changed; the result
// names one more item to repaint) and `layout` (write the descriptors for an origin in editor
// pixels). The groups draw nothing: the editor paints their items' faces
// (editor/GroupDraw.h).
//
// Threads: values are atomics read whole, written by the host's threads, the editor and
// learning, read by the audio thread. The operations run on the host's and editor's threads.
#pragma once

#include "groups/ParamDescriptor.h"

#include <atomic>
#include <memory>

namespace groups {

// A redraw code of 0 or less asks for nothing; c > 0 asks for the group's item c - 1.
constexpr int32_t kRedrawNothing = 0;

class ParamGroup {
public:
    explicit ParamGroup(int itemCount);
    virtual ~ParamGroup() = default;

    ParamGroup(const ParamGroup&) = delete;
    ParamGroup& operator=(const ParamGroup&) = delete;

    virtual int32_t onChange(int index);
    virtual void layout(int x0, int y0);

    int itemCount() const { return count; }
    float value(int index) const { return values[index].load(std::memory_order_relaxed); }
    void setValue(int index, float v) { values[index].store(v, std::memory_order_relaxed); }
    ParamDescriptor& descriptor(int index) { return descriptors[index]; }
    const ParamDescriptor& descriptor(int index) const { return descriptors[index]; }

private:
    int count;
    std::unique_ptr<std::atomic<float>[]> values;
    std::unique_ptr<ParamDescriptor[]> descriptors;
};

} // namespace groups
