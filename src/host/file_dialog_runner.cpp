#include "host/file_dialog_runner.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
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
    dialog->setMinimumSize(kMinimumSize);
    QSize size = kPreferredSize;
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size.expandedTo(kMinimumSize));
    // The places keep their names whole.
    if (auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->setMinimumWidth(160);
    // The names take the room the dialog gives; the other columns keep
    // what their contents need.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < list->header()->count(); ++column)
            list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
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
