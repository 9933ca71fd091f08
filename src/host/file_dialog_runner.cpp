#include "host/file_dialog_runner.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

QFileDialog* FileDialogRunner::create(const QString& title)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

QCoro::Task<QStringList> FileDialogRunner::run(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return {};
    QStringList files;
    if (guard->result() == QDialog::Accepted)
        files = guard->selectedFiles();
    guard->deleteLater();
    co_return files;
}
