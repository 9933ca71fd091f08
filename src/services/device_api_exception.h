#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

// The failure of a call to a player. Its message is French and ready to show;
// what() gives the same text in UTF-8.
class DeviceApiException : public std::exception {
public:
    explicit DeviceApiException(QString message, std::optional<int> statusCode = std::nullopt);

    // The text for the operator.
    const QString& message() const { return message_; }
    // The HTTP status of the player's error reply; none when there was no
    // reply, the reply could not be read, or the call failed before sending.
    std::optional<int> statusCode() const { return statusCode_; }

    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::optional<int> statusCode_;
    std::string utf8_;
};
