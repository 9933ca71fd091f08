#include "widgets/batch_duration_dialog.h"

#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "widgets/duration_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

BatchDurationDialog::BatchDurationDialog(QWidget* parent) : MessageDialog(parent, QStringLiteral("Durée des photos"))
{
    auto* label = new QLabel(QStringLiteral("Secondes par photo"), this);
    label->setTextFormat(Qt::PlainText);
    field_ = new QLineEdit(QString::number(kDefaultSeconds), this);
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setAccessibleName(QStringLiteral("Secondes par photo"));
    label->setBuddy(field_);
    auto* help = new QLabel(QStringLiteral("Appliquée à toutes les photos de ce lot (pas aux vidéos)."), this);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(label);
    column->addWidget(field_);
    column->addWidget(help);
    contentLayout()->addLayout(column);

    add_ = addButton(QStringLiteral("Ajouter"), QDialog::Accepted, true);
    connect(field_, &QLineEdit::returnPressed, add_, &QAbstractButton::click);
    // Focused at once, its text ready to be replaced.
    QTimer::singleShot(0, field_, [field = field_] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

int BatchDurationDialog::seconds() const
{
    return readSeconds(field_->text());
}

int BatchDurationDialog::readSeconds(const QString& text)
{
    const std::optional<qint64> number = DurationField::readWholeNumber(text);
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        return kDefaultSeconds;
    return int(*number);
}

QCoro::Task<std::optional<int>> askBatchImageDuration(QWidget* context)
{
    QPointer<BatchDurationDialog> dialog = new BatchDurationDialog(context);
    const int code = co_await awaitDialog(dialog);
    std::optional<int> result;
    if (dialog && code == QDialog::Accepted)
        result = dialog->seconds();
    if (dialog)
        dialog->deleteLater();
    co_return result;
}
