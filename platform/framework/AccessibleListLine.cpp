#include "platform/framework/AccessibleListLine.h"

#include <QKeySequence>
#include <QListWidget>
#include <QWindow>

#include "platform/framework/ListLineActivation.h"

AccessibleListLine::AccessibleListLine(QListWidget* list, const QModelIndex& index)
    : m_list(list), m_index(index) {}

int AccessibleListLine::Row() const {
    return isValid() ? m_index.row() : -1;
}

bool AccessibleListLine::isValid() const {
    return !m_list.isNull() && m_index.isValid();
}

QWindow* AccessibleListLine::window() const {
    return m_list != nullptr ? m_list->window()->windowHandle() : nullptr;
}

QAccessibleInterface* AccessibleListLine::parent() const {
    return QAccessible::queryAccessibleInterface(m_list.data());
}

QString AccessibleListLine::text(QAccessible::Text t) const {
    if (!isValid()) {
        return {};
    }
    switch (t) {
        case QAccessible::Name: {
            const QVariant spoken = m_index.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : m_index.data(Qt::DisplayRole).toString();
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
    }
}

QRect AccessibleListLine::rect() const {
    if (!isValid() || !m_list->isVisible()) {
        return {};
    }
    const QRect local = m_list->visualRect(m_index);
    return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State AccessibleListLine::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = m_list->selectionModel()->isSelected(m_index);
    state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
    if (!m_list->isVisible()) {
        state.invisible = true;
    }
    if (!m_list->viewport()->rect().intersects(m_list->visualRect(m_index))) {
        state.offscreen = true;
    }
    return state;
}

void* AccessibleListLine::interface_cast(QAccessible::InterfaceType type) {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList AccessibleListLine::actionNames() const {
    // The first action is the default one: activating the line, as a double-click does.
    return {pressAction(), toggleAction(), setFocusAction()};
}

QString AccessibleListLine::localizedActionDescription(const QString& actionName) const {
    if (actionName == pressAction()) {
        return QStringLiteral("Activates the line, as a double-click does");
    }
    if (actionName == toggleAction()) {
        return QStringLiteral("Selects the line");
    }
    return QAccessibleActionInterface::localizedActionDescription(actionName);
}

void AccessibleListLine::doAction(const QString& actionName) {
    if (!isValid()) {
        return;
    }
    QListWidget* list = m_list.data();
    const int row = m_index.row();
    if (actionName == pressAction()) {
        // Later, from the event loop: the screen reader's call returns at once, even when
        // the activation opens a modal window.
        QMetaObject::invokeMethod(
            list, [list, row] { ActivateListLine(list, row); }, Qt::QueuedConnection);
    } else if (actionName == toggleAction()) {
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else if (actionName == setFocusAction()) {
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
}

QStringList AccessibleListLine::keyBindingsForAction(const QString& actionName) const {
    if (actionName == pressAction()) {
        return {ActivateLineKey().toString(QKeySequence::PortableText)};
    }
    return {};
}
