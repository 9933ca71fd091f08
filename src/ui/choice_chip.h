#pragma once

#include <QPushButton>

// A Material choice chip whose selection belongs to its owner: a click (or
// the accessible "Toggle" action) emits clicked() but does not change
// isChecked(); the owner calls setSelected().
// A selected chip shows a check mark in place of its icon (if any).
class ChoiceChip : public QPushButton {
    Q_OBJECT
public:
    explicit ChoiceChip(const QString& label, const QString& iconName = {}, QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    QString iconName() const { return iconName_; }

protected:
    void nextCheckState() override {}

private:
    void restyle();

    QString iconName_;
    bool owning_ = false;
};
