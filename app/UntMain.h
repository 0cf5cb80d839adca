// The main window: menus, transcript, answer panels, picture frame and status bar.
#pragma once

#include <QMainWindow>

inline constexpr const char* appTitle = "Marvoke ZEB";

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(QWidget* parent = nullptr);
};
