/*
 * Allocates zero-initialized values and descriptors per item; the base operations do nothing.
 */
#include "groups/ParamGroup.h"

namespace groups {

ParamGroup::ParamGroup(int itemCount)
    : count(itemCount), values(new std::atomic<float>[itemCount]()),
      descriptors(new ParamDescriptor[itemCount]()) {}

int32_t ParamGroup::onChange(int) {
    // At or below zero, so nothing is repainted.
    return -1;
}
void ParamGroup::layout(int, int) {}

} // namespace groups
