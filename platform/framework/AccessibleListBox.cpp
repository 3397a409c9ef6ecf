#include "platform/framework/AccessibleListBox.h"

#include <QListWidget>

#include "platform/framework/AccessibleListLine.h"
#include "platform/framework/LabelledBy.h"

AccessibleListBox::AccessibleListBox(QListWidget* list)
    : QAccessibleWidget(list, QAccessible::List) {}

AccessibleListBox::~AccessibleListBox() {
    for (QAccessible::Id id : m_lines) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

QListWidget* AccessibleListBox::List() const {
    return static_cast<QListWidget*>(widget());
}

int AccessibleListBox::childCount() const {
    return List()->count();
}

QAccessibleInterface* AccessibleListBox::child(int index) const {
    if (index < 0 || index >= List()->count()) {
        return nullptr;
    }
    // Lines keep their interface while rows shift; interfaces of removed lines are dropped.
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        auto* line = static_cast<AccessibleListLine*>(QAccessible::accessibleInterface(*it));
        const int row = line != nullptr ? line->Row() : -1;
        if (row < 0) {
            QAccessible::deleteAccessibleInterface(*it);
            it = m_lines.erase(it);
            continue;
        }
        if (row == index) {
            return line;
        }
        ++it;
    }
    auto* line = new AccessibleListLine(List(), List()->model()->index(index, 0));
    m_lines.push_back(QAccessible::registerAccessibleInterface(line));
    return line;
}

int AccessibleListBox::indexOfChild(const QAccessibleInterface* child) const {
    for (QAccessible::Id id : m_lines) {
        if (QAccessible::accessibleInterface(id) == child) {
            return static_cast<const AccessibleListLine*>(child)->Row();
        }
    }
    return -1;
}

QAccessibleInterface* AccessibleListBox::childAt(int x, int y) const {
    const QPoint local = List()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = List()->indexAt(local);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* AccessibleListBox::focusChild() const {
    if (!List()->hasFocus() || List()->currentRow() < 0) {
        return nullptr;
    }
    return child(List()->currentRow());
}

QAccessible::State AccessibleListBox::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = List()->focusPolicy() != Qt::NoFocus;
    return state;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> AccessibleListBox::relations(
    QAccessible::Relation match) const {
    auto related = QAccessibleWidget::relations(match);
    if ((match & QAccessible::Label) != 0) {
        if (QWidget* label = LabelledBy(List())) {
            related.append({QAccessible::queryAccessibleInterface(label), QAccessible::Label});
        }
    }
    return related;
}
