#pragma once

#include "ui/dialogs.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

// Opens one of the board editor's dialogs, waits for it and gives what its
// result() holds when it was accepted (none otherwise), then deletes it.
template <typename Result, typename Dialog>
QCoro::Task<std::optional<Result>> legalDialogResult(Dialog* dialog)
{
    QPointer<Dialog> guard(dialog);
    const int code = co_await awaitDialog(dialog);
    std::optional<Result> result;
    if (guard) {
        if (code == QDialog::Accepted)
            result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}
