#pragma once

#include "models/playlist_item.h"
#include "ui/message_dialog.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class ColorPickerField;
class MaterialButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class RoundPreviewFrame;

// The frame shared by the editors of round-screen items: the title, then a
// scrolling column 440 wide holding the round preview, the line that says the
// item is made for the round screen, the form of the item and the field
// "Durée d'affichage (secondes)"; the actions "Annuler" and "Enregistrer".
// A subclass lays its form into form(), keeps "Enregistrer" enabled while the
// item can be saved and, when it is pressed, builds the item in save() and
// hands it to finishWith().
class RoundDialogBase : public MessageDialog {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;
    static constexpr qint64 kDefaultDuration = 15;

    // The item saved, once "Enregistrer" closed the dialog.
    const std::optional<PlaylistItem>& savedItem() const { return saved_; }

    RoundPreviewFrame* preview() const { return preview_; }
    QLineEdit* durationField() const { return duration_; }
    MaterialButton* cancelButton() const { return cancel_; }
    MaterialButton* saveButton() const { return save_; }

    // The duration field's trimmed text as a whole number when it is 3 or
    // more; else 15.
    qint64 durationSec() const;

    // The text field whose label is `label`; nullptr when there is none.
    QLineEdit* textField(const QString& label) const;

protected:
    RoundDialogBase(QWidget* parent, const QString& title, const QString& duration);

    QVBoxLayout* form() const { return form_; }

    // Builds the item and calls finishWith(); runs only while "Enregistrer"
    // is enabled.
    virtual void save() = 0;
    void finishWith(PlaylistItem item);

    // True while the dialog is open: a coroutine that resumes after it was
    // closed must not touch it any more.
    bool isOpen() const { return isVisible() && !finished_; }

    // A one-line field under its label, with an optional help line under it
    // and an optional maximum length (then a counter shows the length typed).
    // Each keystroke calls refresh().
    QLineEdit* addTextRow(const QString& label, const QString& hint, const QString& text = {},
                          const QString& help = {}, int maxLength = 0);
    // A grey note of 11 pixels.
    QLabel* addNote(const QString& text);
    static QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize = 11);
    // Lines a list row (a colour row, the logo row) up with the fields.
    static void alignRow(QWidget* row);
    // A colour row showing and changing *target, which the subclass owns; a
    // colour chosen calls refresh(), and refresh() calls showColors().
    ColorPickerField* addColorRow(const QString& label, QColor* target);
    void showColors();

    // Brings the form and the preview up to date with the state.
    virtual void refresh() = 0;

    // Opens the dialog and completes with the item saved, or none when it
    // was cancelled or dismissed; the dialog is deleted afterwards.
    static QCoro::Task<std::optional<PlaylistItem>> run(RoundDialogBase* dialog);

private:
    void done(int result) override;

    RoundPreviewFrame* preview_;
    QVBoxLayout* form_;
    QLineEdit* duration_;
    MaterialButton* cancel_;
    MaterialButton* save_;
    std::optional<PlaylistItem> saved_;
    bool finished_ = false;
    QList<QPair<ColorPickerField*, QColor*>> colorRows_;
};
