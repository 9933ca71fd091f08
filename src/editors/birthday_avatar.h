#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

// The round picture of a person in the birthdays editor: the photo when its
// file can be read, otherwise the first letter of the first name in upper
// case ("?" for an empty name), or the person icon when `letter` is empty.
class BirthdayAvatar {
public:
    BirthdayAvatar() = delete;

    static QPixmap pixmap(const std::optional<QString>& photoPath, const QString& firstName, int radius,
                          bool iconWithoutPhoto = false);
    // The letter shown without a photo.
    static QString letterOf(const QString& firstName);
};
