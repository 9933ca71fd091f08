#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ChoiceChip;

// A choice of numerals on a clock dial: the value stored in the item and the
// chip's label.
struct DialNumeralChoice {
    QString value;
    QString label;
};

// "all" "Tous", "quarters" "12 · 3 · 6 · 9", "roman" "Romains", "none" "Aucun",
// in this order.
const QList<DialNumeralChoice>& dialNumeralChoices();

// The value when it is one of the four choices (exactly), else "all".
QString normalizeDialNumerals(const std::optional<QString>& value);

// The grey label "Chiffres sur le cadran" above a wrapping row of the four
// choice chips. A chip is selected when the value equals its value exactly
// (editors normalise the stored value first). A click on a chip, selected or
// not, calls `onChanged` with its value; the value shown belongs to the owner,
// who calls setValue().
class DialNumeralsPicker : public QWidget {
    Q_OBJECT
public:
    DialNumeralsPicker(QString value, std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);

    QString value() const { return value_; }
    void setValue(QString value);

    // The chip of a choice's value; nullptr for any other value.
    ChoiceChip* chip(const QString& value) const;

private:
    void refresh();

    QString value_;
    std::function<void(const QString&)> onChanged_;
    QList<ChoiceChip*> chips_;
};
