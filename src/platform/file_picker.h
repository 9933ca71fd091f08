#pragma once

#include "platform/platform_plugin.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Kinds of file the picker offers, as the operator sees them.
enum class PickFileType { Any, Image, Video, Media, Custom };

struct PickFilesOptions {
    PickFileType type = PickFileType::Any;
    QStringList allowedExtensions;  // without the dot, for PickFileType::Custom
    bool allowMultiple = false;
    QString dialogTitle;
};

// Picked file: its path on disk and its plain file name.
struct PickedFile {
    QString path;
    QString name;
    qint64 size = 0;
};

// Image picker options: a picture may be scaled down and re-encoded as JPEG.
struct PickImageOptions {
    std::optional<int> maxWidth;
    std::optional<int> maxHeight;
    std::optional<int> imageQuality;  // 0..100, JPEG quality
};

// Chooses existing files; an empty result means the operator cancelled.
class FilePicker : public PlatformPlugin {
public:
    virtual QCoro::Task<QList<PickedFile>> pickFiles(PickFilesOptions options) = 0;
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(PickImageOptions options) = 0;
};
