#pragma once

#include <QWidget>

class QStackedWidget;
class DevicesTab;
class NavigationBar;
class ProgrammesTab;

// The first screen: the players tab ("Écrans") and the programmes tab
// ("Programmes") with a bottom navigation bar. Both tabs are built at once and
// kept while hidden, so each keeps its state when the other is shown. The
// selected tab starts at 0 and is not stored.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(QWidget* parent = nullptr);

    int currentIndex() const { return index_; }
    NavigationBar* navigationBar() const { return navigation_; }
    DevicesTab* devicesTab() const { return devices_; }
    ProgrammesTab* programmesTab() const { return programmes_; }
    QWidget* currentTab() const;

private:
    void select(int index);

    int index_ = 0;
    QStackedWidget* body_;
    NavigationBar* navigation_;
    DevicesTab* devices_;
    ProgrammesTab* programmes_;
};
