/*
 * Reports the operator's typing and keeps the owner's value apart from the text on screen. The two
 * may differ while the field has the focus and are brought together when it leaves.
 */
#include "widgets/duration_field.h"

#include <QFocusEvent>

DurationField::DurationField(qint64 value, std::function<void(std::optional<qint64>)> onChanged, QWidget* parent)
    : QLineEdit(QString::number(value), parent), value_(value), onChanged_(std::move(onChanged))
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextMargins(2, 0, 2, 0);
    setAccessibleName(QStringLiteral("Durée en secondes"));
    // textEdited comes from user edits only, so the setText() calls below do not report back to
    // the owner.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChanged_)
            onChanged_(readWholeNumber(text));
    });
}

void DurationField::setValue(qint64 value)
{
    if (value == value_)
        return;
    // Stored even when the text is left alone, because focusOutEvent() shows it later.
    value_ = value;
    if (!hasFocus())
        setText(QString::number(value));
}

std::optional<qint64> DurationField::readWholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // A sign counts only in front of something: "-" alone gives none.
        const bool sign = i == 0 && (c == u'+' || c == u'-') && trimmed.size() > 1;
        if (!sign && (c < u'0' || c > u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok);
    // Digits beyond the 64-bit range end here.
    if (!ok)
        return std::nullopt;
    return number;
}

void DurationField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus for a moment: the typing goes on after it.
    if (event->reason() != Qt::PopupFocusReason && text() != QString::number(value_))
        setText(QString::number(value_));
}
