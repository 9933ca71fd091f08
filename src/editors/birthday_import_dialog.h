#pragma once

#include "models/birthday_entry.h"
#include "ui/message_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class HttpClient;
class MaterialButton;
class QLabel;
class QPlainTextEdit;

// The import dialog of the birthdays editor: a spreadsheet or CSV file, a
// link to a sheet published as CSV, or lines pasted into its field. It closes
// with the people read, or stays open with an error the operator can act on.
class BirthdayImportDialog : public MessageDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;
    static constexpr const char* kNothingMessage =
        "Aucune ligne reconnue. Colonnes attendues : Prénom, Nom, Date (jour/mois), Service — comme dans le fichier modèle.";

    // Opens the dialog over `parent`; completes with the people read, or none
    // when it was closed without any.
    static QCoro::Task<std::optional<QList<BirthdayEntry>>> show(QWidget* parent);
    using QWidget::show;

    explicit BirthdayImportDialog(QWidget* parent);
    ~BirthdayImportDialog() override;

    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    const QList<BirthdayEntry>& people() const { return people_; }

    MaterialButton* fileButton() const { return fileButton_; }
    QPlainTextEdit* textField() const { return text_; }
    QLabel* errorLabel() const { return errorLabel_; }
    MaterialButton* goButton() const { return go_; }
    MaterialButton* cancelButton() const { return cancel_; }

    // Tests shorten the link's receive time-out.
    static void setLinkReceiveTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout);

private:
    QCoro::Task<void> pickFile();
    QCoro::Task<void> go();
    // Becomes busy and clears the error; false when already busy.
    bool start();
    void done(const QList<BirthdayEntry>& people);
    void fail(const QString& message);
    void setBusy(bool busy);
    void refresh();

    bool busy_ = false;
    std::optional<QString> error_;
    QList<BirthdayEntry> people_;
    HttpClient* http_;

    MaterialButton* fileButton_;
    QPlainTextEdit* text_;
    QLabel* errorLabel_;
    MaterialButton* cancel_;
    MaterialButton* go_;
};
