#pragma once

#include <QAbstractButton>
#include <QColor>

// A round colour swatch of the board editor: the colour in a 28 px disc, a
// ring around it when chosen (and a faint one otherwise when asked for).
class LegalSwatch : public QAbstractButton {
    Q_OBJECT
public:
    LegalSwatch(const QColor& colour, const QString& name, const QColor& ring, int ringWidth, bool faintRing,
                QWidget* parent = nullptr);

    void setChosen(bool chosen);
    bool isChosen() const { return chosen_; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    QColor ring_;
    int ringWidth_;
    bool faintRing_;
    bool chosen_ = false;
};
