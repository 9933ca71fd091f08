#pragma once

#include "editors/item_editor_dialog.h"
#include "models/playlist_item.h"

#include <QString>

#include <optional>

class RoundPreviewFrame;

// The item editor frame in its round-screen form, shared by the editors of
// round-screen items: the column starts with the round preview and the line
// that says the item is made for the round screen, then holds the form of the
// item and ends with the field "Durée d'affichage (secondes)", read by the
// information-module rule with the default 15; the submit button always reads
// "Enregistrer". A subclass lays its form into form(), keeps canSave() true
// while the item can be saved and builds the item in save().
class RoundDialogBase : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 15;

    RoundPreviewFrame* preview() const { return preview_; }

protected:
    // `startDuration` is the number the duration field opens with.
    RoundDialogBase(QWidget* parent, const QString& title, std::optional<PlaylistItem> initial,
                    qint64 startDuration);

private:
    RoundPreviewFrame* preview_;
};
