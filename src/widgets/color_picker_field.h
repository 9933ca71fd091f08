#pragma once

#include "ui/list_row.h"

#include <QColor>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;

// A form row for one colour: a round swatch of the colour, the label, the
// colour as "#RRGGBB" in grey and a chevron. A click opens the colour dialog on
// the colour; a colour chosen there goes to `onChanged`, a cancel calls
// nothing. The colour shown belongs to the owner, who calls setColor().
class ColorPickerField : public ListRow {
    Q_OBJECT
public:
    ColorPickerField(const QString& label, const QColor& color, std::function<void(const QColor&)> onChanged,
                     QWidget* parent = nullptr);

    QString label() const { return title(); }
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    QLabel* hexLabel() const { return hex_; }

private:
    QCoro::Task<void> pick();

    QColor color_;
    std::function<void(const QColor&)> onChanged_;
    QLabel* swatch_;
    QLabel* hex_;
};

// The dialog "Choisir une couleur": a colour picker (hue, saturation and
// value, no alpha, hexadecimal and RGB values) started on `color`, with
// "Annuler" and "Valider". Completes with the last colour chosen in the picker
// when validated, none when cancelled or dismissed.
QCoro::Task<std::optional<QColor>> pickColor(QWidget* context, QColor color);
