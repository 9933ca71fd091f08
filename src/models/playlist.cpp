#include "models/playlist.h"

#include <QDateTime>
#include <QRegularExpression>

Playlist::Playlist(QString version, QString name, bool loop, QList<PlaylistItem> items,
                   std::optional<nlohmann::ordered_json> overlay)
    : version_(std::move(version)),
      name_(std::move(name)),
      loop_(loop),
      items_(std::move(items)),
      overlay_(std::move(overlay))
{
}

nlohmann::ordered_json Playlist::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["version"] = version_.toStdString();
    out["name"] = name_.toStdString();
    out["loop"] = loop_;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const PlaylistItem& item : items_)
        items.push_back(item.toJson());
    out["items"] = std::move(items);
    if (overlay_)
        out["overlay"] = *overlay_;
    return out;
}

QString Playlist::newVersion()
{
    QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    static const QRegularExpression fraction(QStringLiteral("\\.\\d+Z$"));
    stamp.replace(fraction, QStringLiteral("Z"));
    return stamp;
}
