#pragma once

#include "ui/message_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QLineEdit;

// What the arrow picker gives back: the arrow code (none: no arrow) and the
// hint (none when empty).
struct ArrowPick {
    std::optional<QString> arrow;
    std::optional<QString> hint;

    bool operator==(const ArrowPick&) const = default;
};

// The dialog of the arrow picker: a 3 × 3 grid of cells "nw" "n" "ne" / "w",
// no arrow ("Aucune"), "e" / "sw" "s" "se", the selected one highlighted, then
// the field "Indication (facultatif)" (at most 24 characters), and the buttons
// "Annuler" and "OK".
class ArrowPickerDialog : public MessageDialog {
    Q_OBJECT
public:
    static constexpr int kHintMaxLength = 24;

    ArrowPickerDialog(QWidget* parent, const QString& title, std::optional<QString> arrow,
                      std::optional<QString> hint);

    // The code selected so far (none: the centre cell).
    std::optional<QString> selectedArrow() const { return arrow_; }
    // The cell of a code, or of the centre for none; nullptr for another text.
    QAbstractButton* cell(const std::optional<QString>& code) const;
    QLineEdit* hintField() const { return hintField_; }

    // The selected code and the hint trimmed (none when empty).
    ArrowPick pick() const;

private:
    void select(const std::optional<QString>& code);

    std::optional<QString> arrow_;
    QList<QAbstractButton*> cells_;
    QList<std::optional<QString>> codes_;
    QLineEdit* hintField_;
};

// Opens the arrow picker titled `title` on the current arrow and hint;
// completes with the pick on "OK", none on "Annuler" or when dismissed.
QCoro::Task<std::optional<ArrowPick>> showArrowPicker(QWidget* context, std::optional<QString> arrow, QString title,
                                                      std::optional<QString> hint = std::nullopt);
