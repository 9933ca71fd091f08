#pragma once

#include "models/saved_playlist.h"
#include "services/program_export.h"
#include "services/program_import.h"

#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

// Programme files (".vtprog"): a programme in its stored form together with
// the bytes of every local file it uses (photos, videos, meeting-room
// backgrounds, legal-board files, the overlay logo), to carry it to another
// machine.
//
//     ProgramExport file = ProgramTransfer::prepare(programme);
//     co_await file.writeTo(path);                       // file.missingCount files left out
//     ProgramImport imported = co_await ProgramTransfer::importFile(path, names);
//     co_await LocalStore().upsertPlaylist(imported.program);
class ProgramTransfer {
public:
    static constexpr const char* kImportFailedPrefix = "Import impossible : ";
    static constexpr const char* kDefaultImportName = "Programme importé";

    // The programme's name made safe as a file name, followed by ".vtprog".
    static QString suggestedFileName(const SavedPlaylist& program);

    // The programme without its last-sent fields, each local file that exists
    // inside the media folder replaced by a reference "vtfile:f0",
    // "vtfile:f1"..., the others (missing, or anywhere else) left out and
    // counted. Reads only the existence, location and length of the files.
    // Throws ProgramFormatException (ProgramExport::kTooLargeMessage) for a
    // programme too large for the file's description to be read back.
    static ProgramExport prepare(const SavedPlaylist& program);

    // Reads a programme file back: copies its media into the media folder
    // under new names and returns the programme with a new local id, new item
    // ids, updatedAt now, no last-sent fields and a name not in
    // `existingNames`. The header is read and the media copied on worker
    // threads, inside the kernel where it can, else in blocks of at most
    // 1 MiB. Throws ProgramFileSystemException when the file cannot be
    // opened, otherwise ProgramFormatException with the French message to
    // show; every file copied by a failed import is deleted first. Stores
    // nothing.
    static QCoro::Task<ProgramImport> importFile(QString path, QSet<QString> existingNames);

private:
    static QString baseName(const QString& path);
    static QString uniqueName(const QString& name, const QSet<QString>& taken);
};
