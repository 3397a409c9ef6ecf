// What the framework tells screen readers beyond Qt's own accessibility: list boxes whose
// lines have a default action (the double-click) and whose current line takes the focus
// with them, status lines whose news is read wherever the focus is, and button captions
// whose changes are heard.
#pragma once

#include <QKeySequence>
#include <QString>

class QAbstractButton;
class QLabel;
class QListWidget;
class QWidget;

// Installs the framework's accessibility factory; once per process, later calls do nothing.
void InstallAccessibility();

// Makes the application join the desktop's accessibility bus whenever the bus is there,
// not only when a screen reader already runs at start-up. Call before QApplication exists.
void JoinAccessibilityBusAlways();

// Makes `list` expose its lines with a default action that activates them.
void MarkListBox(QListWidget* list);
// Makes `label` a status line: screen readers hear every change of its text.
void MarkStatusLine(QLabel* label);
// Names `widget` after `label` (the group box that frames it) and relates it to it.
void SetLabelledBy(QWidget* widget, QWidget* label, const QString& name);
// The widget that labels `widget`, null when none does.
QWidget* LabelledBy(const QWidget* widget);

// The key that activates a list box's current line as a double-click does. Enter is not
// it: Enter belongs to the dialog's default push button.
QKeySequence ActivateLineKey();

// Activates line `row` of `list` as a double-click does: the line is selected, then the
// list reports the double-click. Out-of-range rows do nothing.
void ActivateListLine(QListWidget* list, int row);

// Tells screen readers that `label`'s text changed from `before` to its current text; a
// status line announces its new text.
void NotifyTextChanged(QLabel* label, const QString& before);

// Announces `button`'s new caption through its window's status line when the caption reads
// differently from `before`, unless the status line has news of its own from the same step.
void NotifyCaptionChanged(QAbstractButton* button, const QString& before);

// The caption as it reads: without the '&' that marks a mnemonic ("&&" is one '&').
QString CaptionWithoutMnemonic(const QString& caption);

// Gives `value` (a static text) a name that starts with `caption`'s text, so that a value
// such as "640 KB" reads "Free Memory: 640 KB" where screen readers read it on its own.
void SetCaptionOf(QLabel* value, QLabel* caption);
// Names `value` after its caption and its current text; does nothing without a caption.
void UpdateCaptionedName(QLabel* value);
