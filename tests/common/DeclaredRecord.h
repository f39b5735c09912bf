// The record a host gets from the plug-in's entry, checked alike wherever the tests load the
// plug-in (natively, as zabrin.so, as zabrin.dll under Wine): a VST 2.x synth without audio,
// with an editor, 10 programs of 277 parameters, 'ZABR' version 1.
#pragma once

#include "vst2/VstAbi.h"

#include <gtest/gtest.h>

namespace declared_record {

inline void expectDeclaredRecord(const vst::AEffect* e) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->magic, vst::fourCharCode('V', 's', 't', 'P'));
    EXPECT_EQ(e->numPrograms, 10);
    EXPECT_EQ(e->numParams, 277);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 0);
    EXPECT_EQ(e->uniqueID, 0x5A414252); // 'ZABR'
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->object, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    // Editor, replacing and synth; no VU, clip, mono or chunks.
    EXPECT_EQ(e->flags, 0x111);
}

} // namespace declared_record
