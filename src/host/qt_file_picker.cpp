#include "host/qt_file_picker.h"

#include "host/file_dialog_runner.h"
#include "host/picked_image_scaler.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
const QStringList imageExtensions{"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif"};
const QStringList videoExtensions{"mp4", "mov", "m4v", "avi", "mkv", "webm"};

QString filterOf(const QString& label, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& ext : extensions) {
        QString clean = ext.trimmed();
        while (clean.startsWith(QLatin1Char('.')))
            clean.remove(0, 1);
        if (!clean.isEmpty())
            patterns << QStringLiteral("*.") + clean;
    }
    patterns.removeDuplicates();
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

PickedFile pickedFileOf(const QString& path)
{
    const QFileInfo info(path);
    return PickedFile{path, info.fileName(), info.size()};
}
}  // namespace

QStringList QtFilePicker::nameFilters(const PickFilesOptions& options)
{
    switch (options.type) {
    case PickFileType::Image:
        return {filterOf(QStringLiteral("Images"), imageExtensions)};
    case PickFileType::Video:
        return {filterOf(QStringLiteral("Vidéos"), videoExtensions)};
    case PickFileType::Media:
        return {filterOf(QStringLiteral("Photos et vidéos"), imageExtensions + videoExtensions)};
    case PickFileType::Custom:
        if (!options.allowedExtensions.isEmpty())
            return {filterOf(QStringLiteral("Fichiers"), options.allowedExtensions)};
        break;
    case PickFileType::Any:
        break;
    }
    return {};
}

QString QtFilePicker::scaledImagesDir()
{
    return QDir::tempPath() + QStringLiteral("/vorlane_tamblorin_images");
}

QCoro::Task<QList<PickedFile>> QtFilePicker::pickFiles(PickFilesOptions options)
{
    QFileDialog* dialog = FileDialogRunner::create(options.dialogTitle);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(options);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    const QStringList paths = co_await FileDialogRunner::run(dialog);
    QList<PickedFile> files;
    for (const QString& path : paths)
        files << pickedFileOf(path);
    co_return files;
}

QCoro::Task<std::optional<PickedFile>> QtFilePicker::pickImage(PickImageOptions options)
{
    PickFilesOptions fileOptions;
    fileOptions.type = PickFileType::Image;
    QFileDialog* dialog = FileDialogRunner::create(QString());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(fileOptions));
    const QStringList paths = co_await FileDialogRunner::run(dialog);
    if (paths.isEmpty())
        co_return std::nullopt;
    const QString path = PickedImageScaler::scaledCopy(paths.first(), options, scaledImagesDir());
    PickedFile file = pickedFileOf(path);
    // The copy keeps the name of the picked file, with the copy's extension.
    if (path != paths.first())
        file.name = QFileInfo(paths.first()).completeBaseName() + QLatin1Char('.') + QFileInfo(path).suffix();
    co_return file;
}
