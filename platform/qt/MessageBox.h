// Every message box of the program goes through ShowMessageBox, so tests can answer it without a
// modal loop: install a handler with SetMessageBoxHandler and every box is passed to it instead.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class MessageIcon { Information, Question, Warning, Error };
enum class MessageButtons { Ok, YesNo }; // YesNo boxes have No as the default button
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
};

MessageAnswer ShowMessageBox(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                             MessageButtons buttons);

// Replaces the real dialog (tests). An empty handler restores it.
using MessageBoxHandler = std::function<MessageAnswer(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
