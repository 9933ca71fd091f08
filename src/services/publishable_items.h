#pragma once

#include "models/playlist_item.h"
#include "models/saved_playlist.h"

#include <QList>

// The photos and videos of `programme` that can be published on the social
// networks, in programme order: image and video items whose local file
// exists now and whose path ends in a known picture or video extension. The
// kind tells a photo from a video; the extension only filters.
QList<PlaylistItem> publishableItems(const SavedPlaylist& programme);
