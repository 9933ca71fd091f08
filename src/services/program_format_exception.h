#pragma once

#include <QString>

#include <stdexcept>

// A programme file that cannot be imported, or a programme too large to be
// exported. what() is the French message shown to the operator as it is.
class ProgramFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ProgramFormatException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
