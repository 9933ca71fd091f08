/*
 * Reads a list of birthdays from a chosen file, a link or pasted text, and hands it to the caller
 * of show(). Both import paths follow the same course: start() claims the dialog, the reader is
 * awaited, then done() accepts or fail() shows a message and allows another try. The state lives
 * in busy_ and error_, which refresh() copies to the widgets. A reader may finish after the dialog
 * was closed or destroyed, so both paths check for that before touching it.
 */
#include "editors/birthday_import_dialog.h"

#include "platform/file_picker.h"
#include "platform/http_client.h"
#include "platform/plugin_registry.h"
#include "services/birthday_list_io.h"
#include "ui/accessible_interfaces.h"
#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "utils/exception_text.h"
#include "utils/table_file.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One value shared by all dialogs of the process, empty unless a test sets it.
std::optional<std::chrono::milliseconds>& testReceiveTimeout()
{
    static std::optional<std::chrono::milliseconds> timeout;
    return timeout;
}

}  // namespace

// An empty value brings back the normal timeout. It is read when a link fetch begins, so a fetch
// already running keeps its own.
void BirthdayImportDialog::setLinkReceiveTimeoutForTesting(std::optional<std::chrono::milliseconds> timeout)
{
    testReceiveTimeout() = timeout;
}

// Returns a list only after acceptance with at least one person; cancelling, or losing the dialog
// while waiting, gives nullopt. The guard is needed because a parent can delete the dialog during
// the wait.
QCoro::Task<std::optional<QList<BirthdayEntry>>> BirthdayImportDialog::show(QWidget* parent)
{
    auto* dialog = new BirthdayImportDialog(parent);
    QPointer<BirthdayImportDialog> guard(dialog);
    const int code = co_await awaitDialog(dialog);
    if (!guard)
        co_return std::nullopt;
    std::optional<QList<BirthdayEntry>> result;
    if (code == QDialog::Accepted && !guard->people_.isEmpty())
        result = guard->people_;
    // The list has been copied by now. Deletion is deferred to the event loop, so that handlers of
    // the dialog still on the stack can return first.
    guard->deleteLater();
    co_return result;
}

BirthdayImportDialog::BirthdayImportDialog(QWidget* parent)
    : MessageDialog(parent, QStringLiteral("Importer une liste")), http_(new HttpClient({}, this))
{
    auto* column = new QWidget(this);
    column->setFixedWidth(kContentWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    contentLayout()->addWidget(column);

    fileButton_ = new MaterialButton(QStringLiteral("Choisir le fichier (Excel ou CSV)"), MaterialButton::Kind::Tonal,
                                     column);
    fileButton_->setIconName(QStringLiteral("table_chart"));
    connect(fileButton_, &QPushButton::clicked, this, [this] { pickFile(); });
    layout->addWidget(fileButton_);

    auto* help = new QLabel(QStringLiteral("Ou collez ici le lien d’un Google Sheet publié au format CSV (Fichier > "
                                           "Partager > Publier sur le Web), ou une personne par ligne : Prénom ; "
                                           "Service ; jour/mois."),
                            column);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    layout->addWidget(help);

    text_ = new QPlainTextEdit(column);
    text_->setPlaceholderText(QStringLiteral("Ninon ; Comptabilité ; 07/11\nGildas ; Atelier ; 7 novembre"));
    text_->setAccessibleName(QStringLiteral("Lien ou liste collée"));
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // field.
    text_->setTabChangesFocus(true);
    // The field grows between four and eight text lines plus 16 pixels: a line spacing of 20 gives
    // 96 to 176.
    const int line = text_->fontMetrics().lineSpacing();
    text_->setMinimumHeight(line * 4 + 16);
    text_->setMaximumHeight(line * 8 + 16);
    layout->addWidget(text_);

    errorLabel_ = new QLabel(column);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #B3261E;"));
    exposeAsAlert(errorLabel_);
    layout->addWidget(errorLabel_);

    cancel_ = addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    go_ = addButton(QStringLiteral("Importer le texte"), QDialog::Accepted, true);
    // Cuts the button's existing click connections to the dialog, so a click only starts the
    // import and done() decides when to close. This must come before the connect below, which it
    // would otherwise remove too.
    disconnect(go_, &QPushButton::clicked, this, nullptr);
    connect(go_, &QPushButton::clicked, this, [this] { go(); });
    refresh();
}

BirthdayImportDialog::~BirthdayImportDialog() = default;

// Imports what is in the text field, as a link or as lines of people.
QCoro::Task<void> BirthdayImportDialog::go()
{
    if (!start())
        co_return;
    // Taken once as a copy, since the field stays editable during the import. Trimming keeps
    // blanks or line ends pasted around a link from affecting the link test.
    const QString text = text_->toPlainText().trimmed();
    QPointer<BirthdayImportDialog> self(this);
    QList<BirthdayEntry> people;
    try {
        if (BirthdayListIo::isLink(text)) {
            auto fetching = BirthdayListIo::fetchLink(*http_, QUrl(text),
                                                      testReceiveTimeout().value_or(BirthdayListIo::kLinkReceiveTimeout));
            people = co_await std::move(fetching);
        } else {
            people = co_await BirthdayListIo::readText(text);
        }
    } catch (const std::exception& e) {
        // After a cancel the dialog may still exist but be hidden, so both conditions are tested.
        // A late error is then dropped.
        if (self && self->isVisible())
            self->fail(QString::fromUtf8(e.what()));
        co_return;
    }
    // Same test for a late result: without it, a cancelled dialog could still be accepted.
    if (!self || !self->isVisible())
        co_return;
    done(people);
}

// Imports a file. The dialog is already busy while the picker is open, so the text import cannot
// start beside it.
QCoro::Task<void> BirthdayImportDialog::pickFile()
{
    if (!start())
        co_return;
    QPointer<BirthdayImportDialog> self(this);
    QList<BirthdayEntry> people;
    try {
        PickFilesOptions options;
        options.type = PickFileType::Custom;
        options.allowedExtensions = {QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("txt")};
        const QList<PickedFile> picked = co_await PluginRegistry::instance().filePicker().pickFiles(options);
        if (!self || !self->isVisible())
            co_return;
        if (picked.isEmpty()) {
            // Cancelling the picker returns to the idle state without a message; start() has
            // already cleared any earlier one.
            setBusy(false);
            refresh();
            co_return;
        }
        // Only the first file is read, even if the picker returns several.
        people = co_await BirthdayListIo::readFile(picked.first().path, picked.first().name);
    } catch (...) {
        // Catches any type of exception, not just std::exception. The text must be taken inside
        // the handler, where the current exception is still available.
        const QString message = exceptionText(std::current_exception());
        if (self && self->isVisible())
            self->fail(QStringLiteral("Fichier illisible : ") + message
                       + QStringLiteral(". Enregistrez-le au format Excel (.xlsx) ou CSV."));
        co_return;
    }
    if (!self || !self->isVisible())
        co_return;
    done(people);
}

// Common end of both imports. An empty list counts as a failure and keeps the dialog open.
// Otherwise people_ must be filled before accept(), because show() reads it once the dialog has
// closed.
void BirthdayImportDialog::done(const QList<BirthdayEntry>& people)
{
    if (people.isEmpty()) {
        fail(QString::fromUtf8(kNothingMessage));
        return;
    }
    people_ = people;
    setBusy(false);
    accept();
}

// Ends the busy state before refreshing, so the buttons come back together with the message and
// the user can retry.
void BirthdayImportDialog::fail(const QString& message)
{
    setBusy(false);
    error_ = message;
    refresh();
}

// Claims the dialog for one import and clears the old error. On false the caller must leave at
// once; after true, it must end in done(), fail() or a reset of the busy state, or the buttons
// stay disabled.
bool BirthdayImportDialog::start()
{
    if (busy_)
        return false;
    setBusy(true);
    error_.reset();
    refresh();
    return true;
}

// Changes the flag only; the widgets follow at the next refresh().
void BirthdayImportDialog::setBusy(bool busy)
{
    busy_ = busy;
}

// Brings the widgets in line with busy_ and error_. The cancel button is left enabled, so a slow
// read can be abandoned. The error label is hidden when there is no error, so it takes no room in
// the layout.
void BirthdayImportDialog::refresh()
{
    fileButton_->setEnabled(!busy_);
    go_->setEnabled(!busy_);
    go_->setText(busy_ ? QStringLiteral("Lecture…") : QStringLiteral("Importer le texte"));
    go_->setAccessibleName(go_->text());
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setAccessibleName(error_.value_or(QString()));
    errorLabel_->setAccessibleDescription(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
}
