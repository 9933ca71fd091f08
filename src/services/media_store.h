#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <stdexcept>

// A file of the media folder that could not be made or written, or a source
// that could not be read. what() is the French message (UTF-8).
class MediaStoreException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The copies of the photos, videos and pictures the operator picks, kept in
// the media folder ("vorlane_media" in the documents folder). File names are
// an id chosen by the caller followed by an extension; the same name replaces
// the earlier file. Nothing here deletes a file.
//
// Copies and writes run off the event loop and stream in chunks, so the window
// keeps going during a long copy; they go through a temporary file, so a
// failure leaves no partial file and keeps an earlier file of the same name.
class MediaStore {
public:
    MediaStore() = delete;

    // Copies the file at sourcePath into the media folder as id followed by
    // extensionOf(sourcePath), and gives the copy's full path.
    static QCoro::Task<QString> persist(QString sourcePath, QString id);
    // Writes the bytes into the media folder as id followed by ".jpg",
    // whatever they hold, and gives the file's full path.
    static QCoro::Task<QString> persistBytes(QByteArray bytes, QString id);
    // The full path of id followed by extension (with its dot, or empty) in the
    // media folder; writes nothing but the folder.
    static QCoro::Task<QString> newPath(QString extension, QString id);

    // Creates the media folder, with its parents, when it is missing and gives
    // its path. Blocking; may run on any thread.
    static QString ensureFolder();

    // True when the path names an existing file whose real location (links
    // resolved) lies inside the media folder. Only such files leave this
    // machine, in an upload or an export: a stored item naming any other
    // file (a damaged or tampered store) counts as naming a missing one.
    // Blocking; may run on any thread.
    static bool holds(const QString& path);

    // The extension of the file named by the path, taken from its file name
    // alone: from its last "." to the end, in lower case; empty when the name
    // has no "." or ends with one. "/home/jean.dupont/photo" has none.
    static QString extensionOf(const QString& path);
};
