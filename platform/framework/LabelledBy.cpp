#include "platform/framework/LabelledBy.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
// The dynamic property that holds the labelling widget.
constexpr char kLabelledByProperty[] = "marivennLabelledBy";
}  // namespace

void SetLabelledBy(QWidget* widget, QWidget* label, const QString& name) {
    widget->setAccessibleName(name);
    widget->setProperty(kLabelledByProperty, QVariant::fromValue(QPointer<QObject>(label)));
}

QWidget* LabelledBy(const QWidget* widget) {
    return qobject_cast<QWidget*>(widget->property(kLabelledByProperty).value<QPointer<QObject>>());
}
