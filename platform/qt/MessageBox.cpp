/*
 * Shows a message box through Qt, or hands the request to an installed handler and returns its
 * answer unchanged. The handler sits in one static slot that ShowMessageBox consults on each call.
 * Without a handler, exec holds the caller until the box is closed.
 */
#include "platform/qt/MessageBox.h"

#include <QMessageBox>

namespace {
MessageBoxHandler& handlerSlot()
{
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { handlerSlot() = std::move(handler); }

MessageAnswer ShowMessageBox(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                             MessageButtons buttons)
{
    if (handlerSlot())
        return handlerSlot()(MessageBoxRequest{parent, caption, text, icon, buttons});

    QMessageBox box(toQtIcon(icon), caption, text, QMessageBox::NoButton, parent);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // Dismissing the box with Escape therefore counts as No, so a Yes takes a deliberate
        // choice.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return MessageAnswer::Cancel;
    }
}
