#pragma once

#include "platform/file_picker.h"

#include <QString>

// Scales a picked image down to the picker's limits.
class PickedImageScaler {
public:
    // The image itself when the options ask for nothing or it already fits
    // (and no quality is given), or when it cannot be read as an image;
    // otherwise a copy scaled to fit maxWidth × maxHeight with its proportions,
    // never enlarged, written into targetDir: JPEG at imageQuality (95 when
    // not given), or PNG for an image with transparency and no quality given.
    static QString scaledCopy(const QString& path, const PickImageOptions& options, const QString& targetDir);
};
