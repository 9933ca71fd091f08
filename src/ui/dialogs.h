#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QDialog;
class QWidget;

// Awaitable dialogs. Each opens its dialog with open() (never exec()), waits
// for QDialog::finished and deletes the dialog afterwards with deleteLater().
// They must not be given dialogs with Qt::WA_DeleteOnClose.

// Opens `dialog` (unless already shown) and completes with its result code.
// The dialog is not deleted: the caller owns it.
QCoro::Task<int> awaitDialog(QDialog* dialog);

// Opens `dialog`, waits until it closes and deletes it afterwards; completes
// with what `resultOf(dialog)` gives when it was accepted, none otherwise
// (also when the dialog was destroyed meanwhile).
//     co_return co_await awaitResult(dialog, [](MyDialog* d) { return d->item(); });
template<class Dialog, class Get>
auto awaitResult(Dialog* dialog, Get resultOf)
    -> QCoro::Task<std::optional<std::decay_t<decltype(*resultOf(dialog))>>>
{
    QPointer<Dialog> guard(dialog);
    const int code = co_await awaitDialog(dialog);
    std::optional<std::decay_t<decltype(*resultOf(dialog))>> result;
    if (guard && code == QDialog::Accepted)
        result = resultOf(guard.data());
    if (guard)
        guard->deleteLater();
    co_return result;
}

// A question with two buttons: `cancelText` (answers false) and `okText`
// (filled, answers true). Closing it otherwise answers false.
QCoro::Task<bool> confirm(QWidget* parent, const QString& title, const QString& text, const QString& cancelText,
                          const QString& okText);

// A message with one filled button that closes it.
QCoro::Task<void> showMessage(QWidget* parent, const QString& title, const QString& text,
                              const QString& buttonText = QStringLiteral("Fermer"));

// A one-line text field holding `initialText` (focused, its text selected),
// with `cancelText` and `okText` (filled) buttons; Enter validates. Completes
// with the field's text when validated, nullopt otherwise. A `maxLength`
// above 0 stops typing at that many characters (a longer initial text is
// kept whole).
QCoro::Task<std::optional<QString>> askText(QWidget* parent, const QString& title, const QString& initialText,
                                            const QString& cancelText, const QString& okText, int maxLength = 0);
