// Activating a list box's line from the keyboard or a screen reader as a double-click
// activates it.
#pragma once

class QKeySequence;
class QListWidget;

// The key that activates a list box's current line as a double-click does. Enter is not
// it: Enter belongs to the dialog's default push button.
QKeySequence ActivateLineKey();

// Activates line `row` of `list` as a double-click does: the line is selected, then the
// list reports the double-click. Out-of-range rows do nothing.
void ActivateListLine(QListWidget* list, int row);
