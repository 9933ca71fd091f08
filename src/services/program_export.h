#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// A programme ready to be written as a programme file (ProgramTransfer::prepare).
struct ProgramExport {
    static constexpr const char* kChangedFileMessage =
        "Une photo ou une vidéo du programme a changé pendant l'export, réessayez";
    // A programme whose description would be past what a programme file
    // holds (ProgramFileReader's bounds): nothing is written.
    static constexpr const char* kTooLargeMessage =
        "Ce programme est trop grand pour être exporté : allégez ses listes (anniversaires, documents, photos) "
        "ou répartissez ses éléments entre plusieurs programmes.";

    // The magic line, the header length and the header JSON.
    QByteArray header;
    // The media files that follow the header, in the order of its "files".
    QStringList files;
    // Each file's length when the export was prepared.
    QList<qint64> sizes;
    // Distinct local paths that were referenced but did not exist.
    int missingCount = 0;

    // Writes the whole file at `path` on a worker thread: the header, then
    // exactly the noted size of each file, copied by the kernel where it
    // can, then flushed to disk. Writes through a temporary file renamed
    // into place only once complete, so a failed export leaves an earlier
    // file at `path` intact. Throws
    // ProgramFileSystemException: kChangedFileMessage when a file's length
    // is no longer the noted one, else the file system's message. The export
    // may be destroyed while the write runs.
    QCoro::Task<void> writeTo(QString path) const;
};
