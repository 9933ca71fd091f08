#pragma once

#include <QWidget>

// The "Écrans" tab of the home screen: the paired players.
class DevicesTab : public QWidget {
    Q_OBJECT
public:
    explicit DevicesTab(QWidget* parent = nullptr);
};
