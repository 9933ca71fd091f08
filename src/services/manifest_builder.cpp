#include "services/manifest_builder.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

using Json = nlohmann::ordered_json;

const QString kMediaPrefix = QStringLiteral("media_");
const QString kMeetingBgPrefix = QStringLiteral("meeting_bg_");
const QString kLogoPrefix = QStringLiteral("logo_");

bool isSet(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Calls `visit(name, path)` for each usable entry of the item's "_legalFiles"
// map, in the map's order: a text path that is not empty. Anything else is
// skipped.
template<class Visit>
void forEachLegalFile(const PlaylistItem& item, Visit visit)
{
    const Json& extra = item.extra();
    const auto files = extra.find("_legalFiles");
    if (files == extra.end() || !files->is_object())
        return;
    for (const auto& [name, path] : files->items()) {
        if (!path.is_string())
            continue;
        const QString localPath = QString::fromStdString(path.template get<std::string>());
        if (!localPath.isEmpty())
            visit(QString::fromStdString(name), localPath);
    }
}

// Every name the call's module items will upload their files under.
QSet<QString> legalFileNames(const QList<const SavedPlaylist*>& programmes)
{
    QSet<QString> names;
    for (const SavedPlaylist* programme : programmes) {
        for (const PlaylistItem& item : programme->items())
            forEachLegalFile(item, [&names](const QString& name, const QString&) { names.insert(name); });
    }
    return names;
}

Json itemsJson(const QList<PlaylistItem>& items)
{
    Json list = Json::array();
    for (const PlaylistItem& item : items)
        list.push_back(item.toJson());
    return list;
}

}  // namespace

class ManifestBuilder::Uploads {
public:
    explicit Uploads(QSet<QString> legalNames) : legalNames_(std::move(legalNames)) {}

    std::optional<QString> nameForPath(const QString& path) const
    {
        const auto found = pathMap_.constFind(path);
        return found == pathMap_.cend() ? std::nullopt : std::optional<QString>(*found);
    }

    qsizetype pathCount() const { return pathMap_.size(); }
    qsizetype meetingBgCount() const { return meetingBgCount_; }
    qsizetype logoCount() const { return logoCount_; }
    bool hasName(const QString& name) const { return names_.contains(name); }

    // Registers `path` under prefix + number + extension, entering it in the
    // path map. When a module item's file list uses that name (or it is
    // already taken), the number goes up until the name is free: the player
    // keeps one file per name.
    QString addGenerated(const QString& path, const QString& prefix, qsizetype number, const QString& extension)
    {
        QString name = prefix + QString::number(number) + extension;
        while (legalNames_.contains(name) || names_.contains(name))
            name = prefix + QString::number(++number) + extension;
        pathMap_.insert(path, name);
        append(name, path);
        return name;
    }

    // A module item's file, under its own name; never in the path map.
    void addLegal(const QString& name, const QString& path) { append(name, path); }

    QList<PlaylistUploadFile> takeFiles() { return std::exchange(files_, {}); }

private:
    void append(const QString& name, const QString& path)
    {
        names_.insert(name);
        if (name.startsWith(kMeetingBgPrefix))
            ++meetingBgCount_;
        if (name.startsWith(kLogoPrefix))
            ++logoCount_;
        files_.append(PlaylistUploadFile{name, path});
    }

    QSet<QString> legalNames_;
    QHash<QString, QString> pathMap_;  // local path -> upload name
    QSet<QString> names_;              // every upload name so far
    qsizetype meetingBgCount_ = 0;
    qsizetype logoCount_ = 0;
    QList<PlaylistUploadFile> files_;
};

// ---- Public operations --------------------------------------------------------

ManifestBuildResult ManifestBuilder::build(const SavedPlaylist& programme)
{
    return build(programme, Playlist::newVersion());
}

ManifestBuildResult ManifestBuilder::build(const SavedPlaylist& programme, const QString& version)
{
    Uploads uploads(legalFileNames({&programme}));
    BuiltProgram built = buildProgram(programme, uploads);
    return ManifestBuildResult{
        Playlist(version, programme.name(), programme.loop(), std::move(built.items), std::move(built.overlay)),
        uploads.takeFiles()};
}

BundleBuildResult ManifestBuilder::buildBundle(const QList<SavedPlaylist>& programmes, const DeviceSchedule& schedule)
{
    return buildBundle(programmes, schedule, Playlist::newVersion());
}

BundleBuildResult ManifestBuilder::buildBundle(const QList<SavedPlaylist>& programmes, const DeviceSchedule& schedule,
                                               const QString& version)
{
    QList<const SavedPlaylist*> all;
    QSet<QString> ids;
    for (const SavedPlaylist& programme : programmes) {
        all.append(&programme);
        ids.insert(programme.localId());
    }
    Uploads uploads(legalFileNames(all));

    Json objects = Json::array();
    for (const SavedPlaylist& programme : programmes)
        objects.push_back(programObject(programme, uploads));

    Json scheduleSlots = Json::array();
    for (const ScheduleSlot& slot : schedule.slotList) {
        if (ids.contains(slot.programId()))
            scheduleSlots.push_back(slot.toJson());
    }

    Json manifest = Json::object();
    manifest["version"] = version.toStdString();
    manifest["programs"] = std::move(objects);
    manifest["schedule"] = std::move(scheduleSlots);
    if (schedule.defaultProgramId && ids.contains(*schedule.defaultProgramId))
        manifest["defaultProgramId"] = schedule.defaultProgramId->toStdString();
    return BundleBuildResult{std::move(manifest), uploads.takeFiles(), version};
}

BundleBuildResult ManifestBuilder::buildZones(const QList<std::optional<SavedPlaylist>>& zones,
                                              const QString& templateId)
{
    return buildZones(zones, templateId, Playlist::newVersion());
}

BundleBuildResult ManifestBuilder::buildZones(const QList<std::optional<SavedPlaylist>>& zones,
                                              const QString& templateId, const QString& version)
{
    QList<const SavedPlaylist*> all;
    for (const std::optional<SavedPlaylist>& zone : zones) {
        if (zone)
            all.append(&*zone);
    }
    Uploads uploads(legalFileNames(all));

    Json objects = Json::array();
    for (qsizetype i = 0; i < zones.size(); ++i) {
        if (zones[i]) {
            objects.push_back(programObject(*zones[i], uploads));
            continue;
        }
        Json empty = Json::object();
        empty["id"] = QStringLiteral("zone-%1-vide").arg(i).toStdString();
        empty["name"] = QStringLiteral("Zone %1").arg(i + 1).toStdString();
        empty["loop"] = true;
        empty["items"] = Json::array();
        objects.push_back(std::move(empty));
    }

    Json layout = Json::object();
    layout["template"] = templateId.toStdString();
    layout["programs"] = std::move(objects);
    Json manifest = Json::object();
    manifest["version"] = version.toStdString();
    manifest["zones"] = std::move(layout);
    return BundleBuildResult{std::move(manifest), uploads.takeFiles(), version};
}

// ---- Steps -----------------------------------------------------------------------

ManifestBuilder::BuiltProgram ManifestBuilder::buildProgram(const SavedPlaylist& programme, Uploads& uploads)
{
    QList<PlaylistItem> items = registerMedia(programme.items(), uploads);
    items = registerMeetingRoomBgImages(std::move(items), uploads);
    registerLegalBoardFiles(items, uploads);
    std::optional<Json> overlay = buildOverlayMap(programme, uploads);
    return BuiltProgram{std::move(items), std::move(overlay)};
}

ManifestBuilder::Json ManifestBuilder::programObject(const SavedPlaylist& programme, Uploads& uploads)
{
    BuiltProgram built = buildProgram(programme, uploads);
    Json object = Json::object();
    object["id"] = programme.localId().toStdString();
    object["name"] = programme.name().toStdString();
    object["loop"] = programme.loop();
    object["items"] = itemsJson(built.items);
    if (built.overlay)
        object["overlay"] = std::move(*built.overlay);
    return object;
}

QList<PlaylistItem> ManifestBuilder::registerMedia(QList<PlaylistItem> items, Uploads& uploads)
{
    for (PlaylistItem& item : items) {
        if (!item.isMedia() || !isSet(item.localFilePath()))
            continue;
        const QString path = *item.localFilePath();
        std::optional<QString> name = uploads.nameForPath(path);
        if (!name) {
            const QString fallback =
                item.type() == PlaylistItemType::video ? QStringLiteral(".mp4") : QStringLiteral(".jpg");
            name = uploads.addGenerated(path, kMediaPrefix, uploads.pathCount(), extensionForPath(path, fallback));
        }
        item = item.copyWith({.fileName = *name});
    }
    return items;
}

QList<PlaylistItem> ManifestBuilder::registerMeetingRoomBgImages(QList<PlaylistItem> items, Uploads& uploads)
{
    for (PlaylistItem& item : items) {
        if (item.type() != PlaylistItemType::meetingRoom || !isSet(item.meetingRoomBgImagePath()))
            continue;
        const QString path = *item.meetingRoomBgImagePath();
        std::optional<QString> name = uploads.nameForPath(path);
        if (!name)
            name = uploads.addGenerated(path, kMeetingBgPrefix, uploads.meetingBgCount(), extensionForPath(path));
        item = item.copyWith({.meetingRoomBgImageFileName = *name});
    }
    return items;
}

void ManifestBuilder::registerLegalBoardFiles(const QList<PlaylistItem>& items, Uploads& uploads)
{
    for (const PlaylistItem& item : items) {
        forEachLegalFile(item, [&uploads](const QString& name, const QString& path) {
            // The first entry of a name wins.
            if (!uploads.hasName(name))
                uploads.addLegal(name, path);
        });
    }
}

std::optional<ManifestBuilder::Json> ManifestBuilder::buildOverlayMap(const SavedPlaylist& programme,
                                                                      Uploads& uploads)
{
    const ProgramOverlay& overlay = programme.overlay();
    if (programme.roundScreen())
        return std::nullopt;
    const bool ticker = overlay.hasNewsTicker();
    if (!overlay.enabled && !ticker)
        return std::nullopt;

    std::optional<QString> logo;
    if (overlay.enabled && overlay.hasLogo()) {
        const QString& path = *overlay.logoLocalPath;
        logo = uploads.nameForPath(path);
        if (!logo)
            logo = uploads.addGenerated(path, kLogoPrefix, uploads.logoCount(), extensionForPath(path));
    }

    Json object = Json::object();
    object["enabled"] = overlay.enabled;
    if (logo)
        object["logoFileName"] = logo->toStdString();
    object["showClock"] = overlay.enabled && overlay.showClock;
    object["clockFormat"] = overlay.clockFormat.toStdString();
    object["newsTickerEnabled"] = ticker;
    if (ticker)
        object["newsTickerFeedUrl"] = overlay.newsTickerFeedUrl->toStdString();
    return object;
}

QString ManifestBuilder::extensionForPath(const QString& path, const QString& fallback)
{
    // Only the file name counts: "/home/jean.dupont/photo" has no extension.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > slash && dot < path.size() - 1)
        return path.mid(dot).toLower();
    return fallback;
}
