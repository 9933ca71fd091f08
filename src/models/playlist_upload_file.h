#pragma once

#include <QString>

// One file to upload with a manifest: the name the manifest's items use to
// refer to it (also the multipart part's name and file name) and its path on
// this machine.
struct PlaylistUploadFile {
    QString name;
    QString localPath;

    bool operator==(const PlaylistUploadFile&) const = default;
};
