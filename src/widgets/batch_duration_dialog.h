#pragma once

#include "ui/message_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLineEdit;
class MaterialButton;

// Asks how long each photo of a new batch stays on screen: one number field
// "Secondes par photo" holding 5, and "Ajouter".
class BatchDurationDialog : public MessageDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 5;

    explicit BatchDurationDialog(QWidget* parent);

    QLineEdit* field() const { return field_; }
    MaterialButton* confirmButton() const { return add_; }
    // The field read as a whole number; kDefaultSeconds when it is not one
    // or is below 1.
    int seconds() const;
    static int readSeconds(const QString& text);

private:
    QLineEdit* field_;
    MaterialButton* add_;
};

// Shows the dialog over `context`; the chosen number of seconds, or none when
// it was dismissed.
QCoro::Task<std::optional<int>> askBatchImageDuration(QWidget* context);
