#pragma once

#include <QCoro/QCoroTask>
#include <QSize>
#include <QStringList>

class QFileDialog;
class QWidget;

// Opens file dialogs without a nested event loop and waits for them.
class FileDialogRunner {
public:
    // Room for the places, the columns of the list and the file name.
    static constexpr QSize kMinimumSize{720, 460};
    static constexpr QSize kPreferredSize{960, 620};

    // A new dialog over the application's active window (or none), opening
    // at kPreferredSize (within the screen) and never smaller than
    // kMinimumSize.
    static QFileDialog* create(const QString& title);
    // Opens the dialog with open(), waits until it is closed and deletes it
    // afterwards; the chosen files, or none when the operator cancelled.
    static QCoro::Task<QStringList> run(QFileDialog* dialog);
};
