#pragma once

#include "models/playlist_item.h"

#include <QDate>
#include <QString>
#include <QWidget>

// One item of the programme editor's list.
class PlaylistItemTile : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistItemTile(QWidget* parent = nullptr);

    // The item's one-line title (never empty), as the tile, the move sheet and
    // the round-screen warning show it.
    static QString titleOf(const PlaylistItem& item);
    // The tile's second line (may be empty), before the theme suffix.
    static QString subtitle(const PlaylistItem& item);
};

// Titles and subtitles of the service modules (availability, door sign,
// queue, ticket kiosk, Canva, social feed).
QString serviceTitle(const PlaylistItem& item);
QString serviceSubtitle(const PlaylistItem& item);

// Titles and subtitles of the information modules (world clock, day,
// birthdays, finance, and the round variants of the first three). The
// birthdays subtitle names the next birthday counted from `today`.
QString tesmirTitle(const PlaylistItem& item);
QString tesmirSubtitle(const PlaylistItem& item, const QDate& today = QDate::currentDate());
