#pragma once

#include <QString>

#include <stdexcept>

// A programme file that cannot be opened, read or written: the file system's
// own message (or the French message of a media file that changed during an
// export) in what().
class ProgramFileSystemException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ProgramFileSystemException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
