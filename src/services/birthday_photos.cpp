/*
 * Filters a stored photo map down to usable entries, and copies newly picked photos into the media
 * folder under time-based names.
 */
#include "services/birthday_photos.h"

#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("person_");

}  // namespace

bool BirthdayPhotos::isPlainName(const QString& name)
{
    // Refusing ".." anywhere also turns away harmless names such as "a..b.jpg".
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
    });
}

QHash<QString, QString> BirthdayPhotos::usable(const QHash<QString, QString>& stored)
{
    QHash<QString, QString> kept;
    if (stored.isEmpty())
        return kept;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Both halves must pass: the name is what the photo travels under, the path is what gets
        // read.
        if (isPlainName(it.key()) && MediaStore::holds(it.value()))
            kept.insert(it.key(), it.value());
    }
    return kept;
}

QString BirthdayPhotos::photoName(qint64 msecsSinceEpoch, const QString& pickedPath)
{
    QString ext = MediaStore::extensionOf(pickedPath);
    // For 1700000000000 and a ".png" file the name is "person_1700000000000.png"; an overlong
    // extension gives ".jpg" instead.
    if (ext.isEmpty() || ext.size() > 5)
        ext = QStringLiteral(".jpg");
    return kPrefix + QString::number(msecsSinceEpoch) + ext;
}

QCoro::Task<std::optional<BirthdayPhotos::Picked>> BirthdayPhotos::pick()
{
    PickImageOptions options;
    options.maxWidth = 800;
    options.maxHeight = 800;
    options.imageQuality = 85;
    const std::optional<PickedFile> picked = co_await PluginRegistry::instance().filePicker().pickImage(options);
    if (!picked)
        co_return std::nullopt;
    // Read once, so the travelling name and the stored copy carry the same number.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString path = co_await MediaStore::persist(picked->path, kPrefix + QString::number(ms));
    co_return Picked{photoName(ms, picked->path), path};
}
