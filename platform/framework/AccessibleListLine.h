// One line of a list box for screen readers: its name is the line's spoken text, and its
// default action activates the line as a double-click does.
#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPersistentModelIndex>
#include <QPointer>

#include "platform/framework/AccessibleLeaf.h"

class QListWidget;

class AccessibleListLine final : public AccessibleLeaf, public QAccessibleActionInterface {
public:
    AccessibleListLine(QListWidget* list, const QModelIndex& index);

    // The row this line has now, -1 once the line is gone.
    int Row() const;

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& actionName) const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<QListWidget> m_list;
    QPersistentModelIndex m_index;
};
