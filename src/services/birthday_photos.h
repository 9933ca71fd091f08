#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// The photos of a birthdays list: which stored photo files may be used, and
// the copy of a photo the operator picks.
class BirthdayPhotos {
public:
    BirthdayPhotos() = delete;

    // The entries of a stored photo map (name -> local path) that may be
    // shown and uploaded: a plain file name (no separator, no "..", no control
    // character) whose path names an existing file inside the media folder.
    // Anything else could make a programme read from elsewhere on the disk.
    static QHash<QString, QString> usable(const QHash<QString, QString>& stored);
    static bool isPlainName(const QString& name);

    // The name a picked photo travels under: "person_", the milliseconds and
    // the picked file's lower-case extension (".jpg" when it has none or one
    // longer than 5 characters).
    static QString photoName(qint64 msecsSinceEpoch, const QString& pickedPath);

    struct Picked {
        QString name;  // photoName()
        QString path;  // the copy in the media folder
    };
    // Asks the image picker for a picture scaled to 800 × 800 at most
    // (quality 85) and copies it into the media folder as "person_" and the
    // milliseconds. None when the operator cancelled; a failed copy throws
    // MediaStoreException.
    static QCoro::Task<std::optional<Picked>> pick();
};
