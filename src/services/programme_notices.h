#pragma once

#include "models/saved_playlist.h"

#include <QObject>
#include <QString>

// Tells whoever shows the stored programmes that one of them was stored or
// removed, by any screen, once the store holds the change: a list on screen
// takes that one programme without reading the whole list again.
class ProgrammeNotices : public QObject {
    Q_OBJECT
public:
    // The one instance, living on the application's thread.
    static ProgrammeNotices* instance();

signals:
    void stored(const SavedPlaylist& playlist);
    void removed(const QString& localId);

private:
    ProgrammeNotices() = default;
};
