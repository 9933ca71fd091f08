#pragma once

#include "platform/file_picker.h"

#include <QQueue>

// FilePicker that answers from queued results, one per call, on a later turn
// of the event loop. An empty queue answers as if the operator cancelled.
class ScriptedFilePicker : public FilePicker {
public:
    QString pluginName() const override { return QStringLiteral("ScriptedFilePicker"); }

    QCoro::Task<QList<PickedFile>> pickFiles(PickFilesOptions options) override;
    QCoro::Task<std::optional<PickedFile>> pickImage(PickImageOptions options) override;

    // Answers of the next pickFiles calls; an empty list is a cancel.
    void enqueueFiles(const QList<PickedFile>& files) { files_.enqueue(files); }
    // Same, built from files on disk (name and size read from them).
    void enqueuePaths(const QStringList& paths);
    // Answers of the next pickImage calls; none is a cancel.
    void enqueueImage(const std::optional<PickedFile>& image) { images_.enqueue(image); }
    void enqueueImagePath(const QString& path);

    static PickedFile pickedFileOf(const QString& path);

    const QList<PickFilesOptions>& fileRequests() const { return fileRequests_; }
    const QList<PickImageOptions>& imageRequests() const { return imageRequests_; }

private:
    QQueue<QList<PickedFile>> files_;
    QQueue<std::optional<PickedFile>> images_;
    QList<PickFilesOptions> fileRequests_;
    QList<PickImageOptions> imageRequests_;
};
