#pragma once

#include "platform/file_picker.h"

// FilePicker through QFileDialog.
class QtFilePicker : public FilePicker {
public:
    QString pluginName() const override { return QStringLiteral("QtFilePicker"); }

    QCoro::Task<QList<PickedFile>> pickFiles(PickFilesOptions options) override;
    QCoro::Task<std::optional<PickedFile>> pickImage(PickImageOptions options) override;

    // The dialog's name filters for the options; none for PickFileType::Any.
    static QStringList nameFilters(const PickFilesOptions& options);
    // Where scaled copies of picked images are written.
    static QString scaledImagesDir();
};
