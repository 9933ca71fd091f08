#pragma once

#include <QPushButton>

// Material's floating action button, kept at the bottom right corner of its
// parent widget (16 px from the edges) above the parent's other children.
// With a text it is the extended form (icon and label); without one its
// tooltip is its accessible name.
class FloatingActionButton : public QPushButton {
    Q_OBJECT
public:
    FloatingActionButton(const QString& iconName, const QString& text, QWidget* parent);

    void setTip(const QString& tooltip);  // tooltip and accessible name together

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
};
