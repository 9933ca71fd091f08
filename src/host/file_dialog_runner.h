#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>

class QFileDialog;
class QWidget;

// Opens file dialogs without a nested event loop and waits for them.
class FileDialogRunner {
public:
    // A new dialog over the application's active window (or none).
    static QFileDialog* create(const QString& title);
    // Opens the dialog with open(), waits until it is closed and deletes it
    // afterwards; the chosen files, or none when the operator cancelled.
    static QCoro::Task<QStringList> run(QFileDialog* dialog);
};
