#pragma once

// The programmes of a large installation, for the benchmarks of the stored
// list: varied items (photos, videos, texts, weather, round clocks).

#include "models/saved_playlist.h"

#include <QList>

// Item `i` of programme `p`.
PlaylistItem sampleItem(int p, int i);
// `count` programmes of `itemsEach` items, "prog-0", "prog-1"...
QList<SavedPlaylist> samplePlaylists(int count, int itemsEach);
