#pragma once

#include "ui/message_dialog.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QLineEdit;

// The small dialog in which the item editors name one thing (a desk, a
// service, a room…): one focused text field with a hint and a character
// limit, then "Annuler" and "OK"; Enter confirms.
class NameDialog : public MessageDialog {
    Q_OBJECT
public:
    NameDialog(QWidget* parent, const QString& title, const QString& label, const QString& hint, const QString& text,
               int maxLength);

    QLineEdit* field() const { return field_; }

    // Opens the dialog over `context`; completes with the trimmed text on
    // "OK", or none on "Annuler", on dismissal and when the trimmed text is
    // empty (an empty name changes nothing). The field goes one second after
    // the dialog has closed.
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, QString title, QString label, QString hint,
                                                   QString text, int maxLength);

private:
    QLineEdit* field_;
};
