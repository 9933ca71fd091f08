#pragma once

#include "models/saved_playlist.h"

#include <QStringList>

// A programme read from a programme file (ProgramTransfer::importFile).
struct ProgramImport {
    // New local id, new item ids, a unique name, its media copied into the
    // media folder; not stored yet.
    SavedPlaylist program;
    // Distinct file ids copied into the media folder.
    int fileCount = 0;
    // Item objects of the programme.
    int itemCount = 0;
    // The files written into the media folder, for a caller that cannot store
    // the programme and must remove them.
    QStringList copiedFiles;
};
