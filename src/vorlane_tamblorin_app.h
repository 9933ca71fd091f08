#pragma once

#include <QWidget>

// The root view: applies the application's settings and shows the home screen.
class VorlaneTamblorinApp : public QWidget {
    Q_OBJECT
public:
    explicit VorlaneTamblorinApp(QWidget* parent = nullptr);
};
