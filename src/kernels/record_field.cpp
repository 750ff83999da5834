// SPDX-License-Identifier: Apache-2.0
#include "kernels/record_field.h"

namespace velmozel {

// Maps an element type to a short literal name; the switch has no default, so a value outside the
// enumeration reaches the final return and gives "?", never null.
const char* ElemTypeName(ElemType type) {
    switch (type) {
        case ElemType::u8:
            return "u8";
        case ElemType::s8:
            return "s8";
        case ElemType::u16:
            return "u16";
        case ElemType::s16:
            return "s16";
        case ElemType::u32:
            return "u32";
        case ElemType::s32:
            return "s32";
        case ElemType::f32:
            return "f32";
    }
    return "?";
}

}  // namespace velmozel
