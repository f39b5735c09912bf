// Every declaration of the VST3 boundary, for a wrapper that speaks all of it.
#pragma once

#include "Vst3Base.h"
#include "Vst3Controller.h"
#include "Vst3Processing.h"
#include "Vst3View.h"
