#pragma once

#include <QImage>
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
    // The photo alone, cut round; a null image when the file cannot be read.
    // Safe off the window's thread.
    static QImage photo(const QString& photoPath, int radius);
    // The round shape without letter or icon, shown while a photo loads.
    static QPixmap placeholder(int radius);
    // The letter shown without a photo.
    static QString letterOf(const QString& firstName);
};
