#include "host/file_dialog_runner.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

#include <memory>

namespace {
// Outlives the dialog for sure: it tells the waiting coroutine that the dialog
// was answered, or that it was destroyed with its parent window before.
class DialogEnd : public QObject {
    Q_OBJECT
signals:
    void ended();
};
}  // namespace

QFileDialog* FileDialogRunner::create(const QString& title)
{
    QWidget* parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    return dialog;
}

QCoro::Task<QStringList> FileDialogRunner::run(QFileDialog* dialog)
{
    QPointer<QFileDialog> guard(dialog);
    auto end = std::make_unique<DialogEnd>();
    DialogEnd* endPtr = end.get();
    QStringList files;
    QObject::connect(dialog, &QDialog::finished, endPtr, [guard, endPtr, &files](int result) {
        if (guard && result == QDialog::Accepted)
            files = guard->selectedFiles();
        emit endPtr->ended();
    });
    QObject::connect(dialog, &QObject::destroyed, endPtr, &DialogEnd::ended);
    dialog->open();
    co_await qCoro(endPtr, &DialogEnd::ended);
    if (guard) {
        guard->disconnect(endPtr);
        guard->deleteLater();
    }
    co_return files;
}

#include "file_dialog_runner.moc"
