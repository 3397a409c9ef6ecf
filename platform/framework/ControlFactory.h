// The Qt widgets of a dialog template's controls: push buttons, group boxes, static texts,
// icons and list boxes with the template's styles, and the names a screen reader gives them
// from the template's layout.
#pragma once

#include <vector>

#include "platform/framework/Resources.h"

class QWidget;
struct DialogUnits;

// The widget of `item` in the client area `client`, not yet placed.
QWidget* CreateControl(const DialogItem& item, QWidget* client, const DialogUnits& units);
// Names the controls (in template order) that their neighbours caption: a list box framed
// by a group box, a value beside its caption.
void NameControlsByLayout(const DialogTemplate& tmpl, const std::vector<QWidget*>& controls);
