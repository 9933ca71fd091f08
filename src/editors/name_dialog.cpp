/*
 * Asks for one name in a small modal dialog and gives it back trimmed. The constructor builds the
 * field and its buttons; ask() opens the dialog, waits for it and turns the outcome into a name or
 * none.
 */
#include "editors/name_dialog.h"

#include "ui/dialogs.h"
#include "utils/dispose_later.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

NameDialog::NameDialog(QWidget* parent, const QString& title, const QString& label, const QString& hint,
                       const QString& text, int maxLength)
    : MessageDialog(parent, title), field_(new QLineEdit(text, this))
{
    // Without a label there is no caption, and the title becomes the accessible name of the field.
    if (!label.isEmpty()) {
        auto* caption = new QLabel(label, this);
        caption->setTextFormat(Qt::PlainText);
        caption->setBuddy(field_);
        contentLayout()->addWidget(caption);
    }
    field_->setPlaceholderText(hint);
    field_->setAccessibleName(label.isEmpty() ? title : label);
    // A longer name given is kept whole: only typing stops at the limit.
    if (maxLength > 0)
        field_->setMaxLength(qMax(maxLength, int(text.size())));
    contentLayout()->addWidget(field_);
    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    addButton(QStringLiteral("OK"), QDialog::Accepted, true);
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->setFocus();
}

QCoro::Task<std::optional<QString>> NameDialog::ask(QWidget* context, QString title, QString label, QString hint,
                                                    QString text, int maxLength)
{
    // Parented to the window, so that the caller's widget going away does not
    // take the awaited dialog with it.
    QPointer<NameDialog> dialog =
        new NameDialog(context ? context->window() : nullptr, title, label, hint, text, maxLength);
    const int code = co_await awaitDialog(dialog);
    // The window may have been destroyed during the wait, and the dialog with it.
    if (!dialog)
        co_return std::nullopt;
    // The text is read before the dialog is given up for disposal. A name of spaces only trims to
    // nothing and counts as none.
    const QString name = dialog->field()->text().trimmed();
    disposeLater(dialog);
    if (code != QDialog::Accepted || name.isEmpty())
        co_return std::nullopt;
    co_return name;
}
