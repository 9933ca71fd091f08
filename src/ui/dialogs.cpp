#include "ui/dialogs.h"

#include "ui/material_button.h"
#include "ui/message_dialog.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

QCoro::Task<int> awaitDialog(QDialog* dialog)
{
    Q_ASSERT(!dialog->testAttribute(Qt::WA_DeleteOnClose));
    if (!dialog->isVisible())
        dialog->open();
    const int code = co_await qCoro(dialog, &QDialog::finished);
    co_return code;
}

QCoro::Task<bool> confirm(QWidget* parent, const QString& title, const QString& text, const QString& cancelText,
                          const QString& okText)
{
    auto* dialog = new MessageDialog(parent, title, text);
    dialog->addButton(cancelText, QDialog::Rejected);
    dialog->addButton(okText, QDialog::Accepted, true);
    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    co_return code == QDialog::Accepted;
}

QCoro::Task<void> showMessage(QWidget* parent, const QString& title, const QString& text, const QString& buttonText)
{
    auto* dialog = new MessageDialog(parent, title, text);
    dialog->addButton(buttonText, QDialog::Accepted, true);
    co_await awaitDialog(dialog);
    dialog->deleteLater();
}

QCoro::Task<std::optional<QString>> askText(QWidget* parent, const QString& title, const QString& initialText,
                                            const QString& cancelText, const QString& okText, int maxLength)
{
    auto* dialog = new MessageDialog(parent, title);
    auto* field = new QLineEdit(initialText, dialog);
    if (maxLength > 0)
        field->setMaxLength(qMax(maxLength, int(initialText.size())));  // a longer text given is kept whole
    field->setAccessibleName(title);
    field->selectAll();
    dialog->contentLayout()->addWidget(field);
    dialog->addButton(cancelText, QDialog::Rejected);
    dialog->addButton(okText, QDialog::Accepted, true);
    QObject::connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();
    const int code = co_await awaitDialog(dialog);
    std::optional<QString> result;
    if (code == QDialog::Accepted)
        result = field->text();
    dialog->deleteLater();
    co_return result;
}
