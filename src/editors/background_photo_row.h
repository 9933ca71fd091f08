#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class MaterialButton;
class QLabel;
class QToolButton;

// The background photo of an item editor. The grey status reads "Pas de photo
// de fond" or "Photo de fond activée"; the choose button "Choisir une photo"
// or "Changer la photo"; "Retirer" shows while a photo is set.
//
// Two looks:
// - Thumbnail: a 56 × 56 thumbnail of the photo (cover-fitted; a picture icon
//   without one) that can be clicked, beside the status above a row of the
//   outlined choose button and "Retirer" (clock, countdown, QR code);
// - Inline: one row, the status, "Retirer", then the choose button as a text
//   button (text, key figure, menu).
//
// Choosing opens the image picker; a picked picture is copied into the media
// folder (MediaStore::persist) as the prefix, the time in whole milliseconds
// since the epoch and the picked file's lower-case extension, and the copy
// becomes the photo if the row is still shown. Cancelling, or a failed copy,
// changes nothing and says nothing. "Retirer" forgets the photo; the copy
// stays in the media folder. Every change emits changed().
class BackgroundPhotoRow : public QWidget {
    Q_OBJECT
public:
    enum class Look { Thumbnail, Inline };

    BackgroundPhotoRow(QString prefix, Look look, std::optional<QString> path, QWidget* parent = nullptr);

    const std::optional<QString>& path() const { return path_; }
    void setPath(std::optional<QString> path);
    const QString& prefix() const { return prefix_; }

    QLabel* statusLabel() const { return status_; }
    MaterialButton* chooseButton() const { return choose_; }
    MaterialButton* removeButton() const { return remove_; }
    // nullptr in the inline look.
    QToolButton* thumbnail() const { return thumbnail_; }

    // Opens the picker and copies the picture; completes when that is over.
    QCoro::Task<void> pick();

signals:
    void changed();

private:
    void refresh();

    QString prefix_;
    Look look_;
    std::optional<QString> path_;
    QLabel* status_;
    MaterialButton* choose_;
    MaterialButton* remove_;
    QToolButton* thumbnail_ = nullptr;
    bool picking_ = false;
};
