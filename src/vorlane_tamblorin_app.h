#pragma once

#include <QRgb>
#include <QWidget>

class HomeScreen;
class PageStack;

// The root view: the page stack with the home screen at its bottom. Its
// settings (title, seed colour of the light theme, French locale) are applied
// once by appMain().
class VorlaneTamblorinApp : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kSeedColor = 0xFF0B3D5C;
    static QString title();

    explicit VorlaneTamblorinApp(QWidget* parent = nullptr);

    PageStack* pageStack() const { return stack_; }
    HomeScreen* homeScreen() const { return home_; }

private:
    PageStack* stack_;
    HomeScreen* home_;
};
