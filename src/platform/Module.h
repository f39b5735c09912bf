// The module instance handle: recorded by DllMain on Windows, through which resources are
// loaded and window classes registered. Null in the headless build.
#pragma once

namespace platform {

using ModuleHandle = void*;

void setModuleHandle(ModuleHandle handle);
ModuleHandle moduleHandle();

} // namespace platform
