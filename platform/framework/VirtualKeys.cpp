#include "platform/framework/VirtualKeys.h"

UINT VirtualKeyOf(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return static_cast<UINT>(key);
    }
    switch (key) {
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_Minus:
            return VK_OEM_MINUS;
        default:
            return 0;
    }
}

UINT ModifiersOf(Qt::KeyboardModifiers modifiers) {
    UINT bits = 0;
    bits |= modifiers.testFlag(Qt::ShiftModifier) ? MOD_SHIFT : 0;
    bits |= modifiers.testFlag(Qt::ControlModifier) ? MOD_CONTROL : 0;
    bits |= modifiers.testFlag(Qt::AltModifier) ? MOD_ALT : 0;
    return bits;
}
