#include "platform/framework/ListLineActivation.h"

#include <QKeySequence>
#include <QListWidget>

QKeySequence ActivateLineKey() {
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

void ActivateListLine(QListWidget* list, int row) {
    if (list == nullptr || row < 0 || row >= list->count()) {
        return;
    }
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    emit list->itemDoubleClicked(list->item(row));
}
