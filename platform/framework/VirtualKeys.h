// Qt's keys as the framework's virtual keys and modifier bits, for the messages of a
// dialog's key presses.
#pragma once

#include <Qt>

#include "platform/framework/CCmdTarget.h"

// The virtual key of Qt's `key`; 0 for a key that no dialog handles.
UINT VirtualKeyOf(int key);
// MOD_SHIFT, MOD_CONTROL and MOD_ALT of Qt's modifiers.
UINT ModifiersOf(Qt::KeyboardModifiers modifiers);
