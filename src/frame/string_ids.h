// String-table ids. Every text the module shows or announces lives in the string table
// (src/resources/ovKitR.rc on Windows); catalogue.def and messages.def are its one source.
#pragma once

namespace ov {

enum StringId : unsigned {
    IdsHeadingBase = 100,   // + heading number 1..kHeadingCount
    IdsActionNameBase = 1000,  // + action number 1..kActionCount
    IdsActionHintBase = 2000,  // + action number 1..kActionCount
};

enum MessageId : unsigned {
#define OV_MESSAGE(sym, id, text) sym = id,
#include "frame/messages.def"
#undef OV_MESSAGE
};

}  // namespace ov
