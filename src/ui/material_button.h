#pragma once

#include <QPushButton>

// A push button in one of the Material 3 button styles, coloured from the
// installed theme.
class MaterialButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Tonal, Outlined, Text };

    explicit MaterialButton(const QString& text, Kind kind = Kind::Filled, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    // A leading Material icon, drawn in the button's text colour.
    void setIconName(const QString& name);
    // Error colours instead of primary ones (a "Supprimer" button).
    void setDestructive(bool destructive);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void restyle();
    // Fully rounded ends at any height: half the height of the drawn box,
    // at most 18 px (a radius larger than that is dropped by the style, which
    // then draws square corners).
    int radiusFor(int height) const;

    Kind kind_;
    int radius_ = 18;
    bool destructive_ = false;
    QString iconName_;
};
