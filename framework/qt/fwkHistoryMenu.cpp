/*
 * Registers callbacks with the recent file list that caption, show and hide the menu's actions.
 */
#include "framework/qt/fwkHistoryMenu.h"

#include <QAction>
#include <QPointer>
#include <QString>

#include "framework/fwkHistory.h"
#include "framework/qt/fwkScreenText.h"

void AddHistoryMenuItem(QAction* item)
{
    // The guarded pointer turns null when the action is deleted, so a callback that outlives the
    // menu does nothing.
    QPointer<QAction> action(item);
    const int32_t tag = AddHistorySlot([action](const std::string& caption, bool visible) {
        if (!action)
            return;
        action->setText(ScreenText(caption));
        action->setVisible(visible);
    });
    item->setData(tag);
}

void SetHistorySeparator(QAction* item)
{
    QPointer<QAction> action(item);
    SetHistorySeparatorSlot([action](bool visible) {
        if (action)
            action->setVisible(visible);
    });
}
