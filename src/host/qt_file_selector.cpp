#include "host/qt_file_selector.h"

#include "host/file_dialog_runner.h"

#include <QFileDialog>

QStringList QtFileSelector::nameFilters(const QList<FileTypeGroup>& groups)
{
    QStringList filters;
    for (const FileTypeGroup& group : groups) {
        QStringList patterns;
        for (QString ext : group.extensions) {
            ext = ext.trimmed();
            while (ext.startsWith(QLatin1Char('.')))
                ext.remove(0, 1);
            if (!ext.isEmpty())
                patterns << QStringLiteral("*.") + ext;
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString label = group.label.isEmpty() ? QStringLiteral("Fichiers") : group.label;
        filters << QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QCoro::Task<std::optional<QString>> QtFileSelector::openFile(QList<FileTypeGroup> groups, QString title)
{
    QFileDialog* dialog = FileDialogRunner::create(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!groups.isEmpty())
        dialog->setNameFilters(nameFilters(groups));
    const QStringList files = co_await FileDialogRunner::run(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<QStringList> QtFileSelector::openFiles(QList<FileTypeGroup> groups, QString title)
{
    QFileDialog* dialog = FileDialogRunner::create(title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (!groups.isEmpty())
        dialog->setNameFilters(nameFilters(groups));
    co_return co_await FileDialogRunner::run(dialog);
}

QCoro::Task<std::optional<QString>> QtFileSelector::saveFile(QString suggestedName, QList<FileTypeGroup> groups,
                                                             QString defaultSuffix, QString title)
{
    QFileDialog* dialog = FileDialogRunner::create(title);
    // The panel's own overwrite question stays on: it asks before replacing.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!groups.isEmpty())
        dialog->setNameFilters(nameFilters(groups));
    if (!defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix.mid(1) : defaultSuffix);
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    const QStringList files = co_await FileDialogRunner::run(dialog);
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}
