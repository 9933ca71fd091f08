#pragma once

#include "editors/legal_board/legal_choice_button.h"

#include <QColor>

// A round colour swatch of the board editor: the colour in a 28 px disc, a
// ring around it when chosen (and a faint one otherwise when asked for).
class LegalSwatch : public LegalChoiceButton {
    Q_OBJECT
public:
    LegalSwatch(const QColor& colour, const QString& name, const QColor& ring, int ringWidth, bool faintRing,
                QWidget* parent = nullptr);

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    QColor ring_;
    int ringWidth_;
    bool faintRing_;
};
