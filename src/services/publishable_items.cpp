#include "services/publishable_items.h"

#include <QFileInfo>
#include <QStringList>

namespace {

bool hasPublishableExtension(const QString& path)
{
    static const QStringList extensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
        QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("mp4"), QStringLiteral("mov"),
        QStringLiteral("m4v"),
    };
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    return extensions.contains(path.mid(dot + 1).toLower());
}

}  // namespace

QList<PlaylistItem> publishableItems(const SavedPlaylist& programme)
{
    QList<PlaylistItem> items;
    for (const PlaylistItem& item : programme.items()) {
        if (item.type() != PlaylistItemType::image && item.type() != PlaylistItemType::video)
            continue;
        const QString path = item.localFilePath().value_or(QString());
        if (path.isEmpty() || !hasPublishableExtension(path))
            continue;
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            continue;
        items.append(item);
    }
    return items;
}
