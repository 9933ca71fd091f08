#pragma once

#include "models/device.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class CircularProgress;

// The reachability of a player: a 10-point dot (a turning indicator while
// checking), then the label in 12-point semi-bold type, both in the status's
// colour.
class StatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit StatusBadge(DeviceStatus status, QWidget* parent = nullptr);

    DeviceStatus status() const { return status_; }
    void setStatus(DeviceStatus status);

    QLabel* label() const { return label_; }
    QWidget* dot() const { return dot_; }
    CircularProgress* spinner() const { return spinner_; }

    // "Inconnu", "Vérification…", "En ligne", "Hors ligne".
    static QString labelOf(DeviceStatus status);
    // Grey, orange, green and red.
    static QColor colorOf(DeviceStatus status);

private:
    DeviceStatus status_;
    QWidget* dot_;
    CircularProgress* spinner_;
    QLabel* label_;
};
