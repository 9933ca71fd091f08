#pragma once

#include "platform/file_selector.h"

#include <QQueue>

// One call made to FakeFileSelector.
struct FileSelectorRequest {
    enum class Kind { OpenFile, OpenFiles, SaveFile };
    Kind kind = Kind::OpenFile;
    QList<FileTypeGroup> groups;
    QString title;
    QString suggestedName;  // save only
    QString defaultSuffix;  // save only
};

// FileSelector that answers from queued results (one queue per kind of panel)
// on a later turn of the event loop; an empty queue answers as a cancel.
class FakeFileSelector : public FileSelector {
public:
    QString pluginName() const override { return QStringLiteral("FakeFileSelector"); }

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups, QString title) override;
    QCoro::Task<QStringList> openFiles(QList<FileTypeGroup> groups, QString title) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups,
                                                 QString defaultSuffix, QString title) override;

    void enqueueOpenFile(const std::optional<QString>& path) { open_.enqueue(path); }
    void enqueueOpenFiles(const QStringList& paths) { openMany_.enqueue(paths); }
    void enqueueSaveFile(const std::optional<QString>& path) { save_.enqueue(path); }

    const QList<FileSelectorRequest>& requests() const { return requests_; }

private:
    QQueue<std::optional<QString>> open_;
    QQueue<QStringList> openMany_;
    QQueue<std::optional<QString>> save_;
    QList<FileSelectorRequest> requests_;
};
