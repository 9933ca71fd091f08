#pragma once

#include <QWidget>

// The "Programmes" tab of the home screen: the stored programmes.
class ProgrammesTab : public QWidget {
    Q_OBJECT
public:
    explicit ProgrammesTab(QWidget* parent = nullptr);
};
