#pragma once

#include "models/device_schedule.h"
#include "models/playlist.h"
#include "models/playlist_item.h"
#include "models/playlist_upload_file.h"
#include "models/saved_playlist.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What build() hands to the sender: the manifest (sent as Playlist::toJson())
// and the files that travel with it, in the order they were registered.
struct ManifestBuildResult {
    Playlist playlist;
    QList<PlaylistUploadFile> files;
};

// What buildBundle() and buildZones() hand to the sender: the JSON object to
// send, its files in registration order, and its version stamp (the same
// text as the manifest's "version").
struct BundleBuildResult {
    nlohmann::ordered_json manifest;
    QList<PlaylistUploadFile> files;
    QString version;
};

// Turns stored programmes into what a player receives: one programme, the
// programmes of a schedule with its slots, or a zone layout.
//
// Each media file, meeting-room background and overlay logo travels once per
// call, under a generated name ("media_0.jpg", "meeting_bg_0.png",
// "logo_0.png"); the items refer to it by that name. Files listed by module
// items under "_legalFiles" travel under their own names. Upload names within
// one call are unique: a generated name skips any name a module item's file
// list already uses.
//
// Nothing here reads or checks a file: DeviceApi::sendManifest refuses a send
// whose files are missing. Nothing throws.
class ManifestBuilder {
public:
    ManifestBuilder() = delete;

    // One programme, stamped with Playlist::newVersion().
    static ManifestBuildResult build(const SavedPlaylist& programme);
    // The same with a given version stamp.
    static ManifestBuildResult build(const SavedPlaylist& programme, const QString& version);

    // {"version", "programs", "schedule", "defaultProgramId" (when it names
    // one of the programmes)}; only the slots that name one of the programmes
    // are sent.
    static BundleBuildResult buildBundle(const QList<SavedPlaylist>& programmes, const DeviceSchedule& schedule);
    static BundleBuildResult buildBundle(const QList<SavedPlaylist>& programmes, const DeviceSchedule& schedule,
                                         const QString& version);

    // One entry per zone, in zone order (none: an empty zone), and the id of
    // the zone template: {"version", "zones": {"template", "programs"}}.
    static BundleBuildResult buildZones(const QList<std::optional<SavedPlaylist>>& zones, const QString& templateId);
    static BundleBuildResult buildZones(const QList<std::optional<SavedPlaylist>>& zones, const QString& templateId,
                                        const QString& version);

private:
    using Json = nlohmann::ordered_json;

    // The call's path map and upload list, shared by all its programmes.
    class Uploads;

    struct BuiltProgram {
        QList<PlaylistItem> items;
        std::optional<Json> overlay;
    };

    // The four steps, in order, for one programme.
    static BuiltProgram buildProgram(const SavedPlaylist& programme, Uploads& uploads);
    static QList<PlaylistItem> registerMedia(QList<PlaylistItem> items, Uploads& uploads);
    static QList<PlaylistItem> registerMeetingRoomBgImages(QList<PlaylistItem> items, Uploads& uploads);
    static void registerLegalBoardFiles(const QList<PlaylistItem>& items, Uploads& uploads);
    static std::optional<Json> buildOverlayMap(const SavedPlaylist& programme, Uploads& uploads);

    // {"id", "name", "loop", "items", "overlay" (when there is one)}.
    static Json programObject(const SavedPlaylist& programme, Uploads& uploads);

    // The extension of the path's file name, from its last dot, in lower
    // case; `fallback` when the file name has no dot or ends with one.
    static QString extensionForPath(const QString& path, const QString& fallback = QStringLiteral(".png"));
};
