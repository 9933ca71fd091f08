#pragma once

#include "ui/material_button.h"

class CircularProgress;

// A button with a leading icon that, while busy, shows a small progress
// circle in the icon's place and is disabled.
class BusyButton : public MaterialButton {
    Q_OBJECT
public:
    BusyButton(const QString& text, const QString& iconName, Kind kind = Kind::Filled, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    CircularProgress* progress() const { return progress_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString icon_;
    bool busy_ = false;
    CircularProgress* progress_;
};
