// What the framework tells screen readers beyond Qt's own accessibility: list boxes whose
// lines have a default action (the double-click) and whose current line takes the focus
// with them, status lines whose news is read wherever the focus is, and button captions
// whose changes are heard.
#pragma once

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
