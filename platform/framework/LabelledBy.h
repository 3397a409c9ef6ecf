// The labelling relation of a control that has no caption of its own, such as a list box
// framed by a group box: its accessible name, and the widget that labels it for screen
// readers.
#pragma once

class QString;
class QWidget;

// Names `widget` after `label` (the group box that frames it) and relates it to it.
void SetLabelledBy(QWidget* widget, QWidget* label, const QString& name);
// The widget that labels `widget`, null when none does.
QWidget* LabelledBy(const QWidget* widget);
