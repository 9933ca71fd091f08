#pragma once

#include "editors/background_photo_row.h"
#include "models/playlist_item.h"
#include "ui/message_dialog.h"
#include "ui/pending_work.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class ChoiceChip;
class ColorPickerField;
class HeaderOptions;
class DialNumeralsPicker;
class MaterialButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class SwitchRow;

// The frame of every item editor: a modal dialog with its title, a scrolling
// column of fields (of fixed width unless the editor asks otherwise), "Annuler"
// and the filled submit button. The dialog is as tall as its fields and follows
// them when rows are shown or hidden; the column scrolls only when the screen
// has no room for it. It
// edits working values, never the item it was given, and yields one new item
// or nothing; it stores nothing itself (a picked background photo is copied
// into the media folder at once, and stays there whatever happens next).
//
// What the frame does for every editor:
// - the submit button ("Ajouter" for a new item, "Enregistrer" for an edit,
//   or the text the editor asks for) is enabled exactly while canSave() holds;
//   changed() recomputes it after every change (the add* rows call changed()
//   themselves: each keystroke, colour, switch and chip);
// - Enter in a field never submits; "Annuler", Escape and closing the window
//   yield none;
// - the duration field read by the ordinary rule (no whole number or <= 0
//   gives the default) or the information-module rule (only > 2 is kept);
// - the background-photo row, whose picture is copied with the editor's
//   prefix through MediaStore;
// - colour rows, switches and chips bound to the editor's own members, shown
//   again from them at every changed().
//
// Writing an editor:
//
//     class ClockItemDialog : public ItemEditorDialog {
//     public:
//         static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
//                                                              std::optional<PlaylistItem> initial = {})
//         {
//             return run(new ClockItemDialog(std::move(initial), dialogParent(context)));
//         }
//         using QWidget::show;
//
//         ClockItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
//             : ItemEditorDialog(parent, initial,
//                                {.title = initial ? "Modifier l'horloge" : "Ajouter une horloge"})
//         {
//             // Working values from the item, each with the editor's default.
//             bg_ = colorFromHex(initial ? initial->bgColor() : std::nullopt, Qt::black);
//             // Fields, top to bottom, into the scrolling column.
//             form()->addWidget(preview_ = new QLabel(content()));
//             format_ = addTextRow("Format", "Ex. HH:mm", initial ? *initial->format() : "HH:mm");
//             addChips({{"Numérique", "digital"}, {"Aiguilles", "analog"}}, &style_);
//             analogRows_ = beginSection();   // shown in analog style only, by refresh()
//             addSwitch("Heure et date à côté du cadran", "…", &details_);
//             endSection();
//             addBackgroundPhotoRow("clock_bg_", BackgroundPhotoRow::Look::Thumbnail);
//             addColorRow("Couleur de fond", &bg_);
//             addDurationRow({.label = "Durée (secondes)", .fallback = 8});
//             changed();  // last: shows the state and sets the submit button
//         }
//
//     protected:
//         bool canSave() const override { return style_ == "analog" || isValidDatePattern(format_->text()); }
//         void refresh() override { preview_->setText(...); }  // widgets from the state, nothing else
//         void save() override
//         {
//             finishWith(PlaylistItem::clock({.id = initialId(), .durationSec = durationSec(),
//                                             .bgColor = colorToHex(bg_),
//                                             .localFilePath = photoPath(), ...}));
//         }
//     };
//
// An information-module editor passes {.title = …, .submitText = "Enregistrer"}
// and reads its duration with {.label = "Durée d'affichage (secondes)",
// .fallback = 15, .rule = DurationRule::InfoModule}.
// Tests build the dialog directly (new ClockItemDialog(item, &window)), show()
// it, drive its widgets, press saveButton() and read savedItem().
//
// Once the operator has changed something (changed() ran while the dialog
// was shown, or a field was typed in, a search field too), the window's close
// asks before dropping the dialog's work. What
// the editor fills in by itself once shown (a list read from the store, a
// picture fetched) is not the operator's: it runs inside a FillingIn scope:
//
//     devices_ = co_await store->loadDevices();
//     const FillingIn filling(this);
//     changed();  // the players offered: nothing the operator did
class ItemEditorDialog : public MessageDialog, public PendingWork {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 440;

    // Which durations an editor keeps: ordinary editors any whole number above
    // 0, information-module and round editors only whole numbers above 2.
    enum class DurationRule { Ordinary, InfoModule };

    struct Frame {
        QString title;
        // The submit button's text; empty: "Ajouter" for a new item,
        // "Enregistrer" for an edit.
        QString submitText{};
        // The column's width; 0: as wide as its rows ask.
        int contentWidth = kContentWidth;
    };

    struct DurationRow {
        QString label;
        qint64 fallback;  // the default, and what a value that breaks the rule gives
        DurationRule rule = DurationRule::Ordinary;
        QString help{};   // a grey line under the field (durationHelp() changes it)
        // The text the field opens with; none: the item's duration, else the
        // fallback.
        std::optional<qint64> start{};
        // Between the field and its help line.
        int helpGap = 2;
    };

    // The duration typed in `text` by `rule`, or `fallback` when it breaks it.
    // Typed numbers are free text: a whole decimal number with an optional
    // sign, blanks around it ignored.
    //   readDuration(" 12 ", 8, Ordinary) == 12; "abc", "0", "-5" give 8
    //   readDuration("2", 15, InfoModule) == 15; "3" gives 3
    static qint64 readDuration(const QString& text, qint64 fallback, DurationRule rule);

    // The window an editor opened over `context` is parented to, so that the
    // caller's widget going away does not take the awaited dialog with it.
    static QWidget* dialogParent(QWidget* context);

    const std::optional<PlaylistItem>& initial() const { return initial_; }
    // The item yielded, once the submit button closed the dialog.
    const std::optional<PlaylistItem>& savedItem() const { return saved_; }

    MaterialButton* cancelButton() const { return cancel_; }
    MaterialButton* saveButton() const { return save_; }
    // The scrolling area and the widget of its column.
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* content() const { return content_; }

    // The duration field (nullptr before addDurationRow()), its help line, and
    // the duration it holds by the editor's rule.
    QLineEdit* durationField() const { return duration_; }
    QLabel* durationHelp() const { return durationHelp_; }
    qint64 durationSec() const;

    // The background-photo row (nullptr unless added) and the photo's path in
    // the media folder, none without a photo.
    BackgroundPhotoRow* photoRow() const { return photoRow_; }
    std::optional<QString> photoPath() const;

    // The text field whose label is `label`; nullptr when there is none.
    QLineEdit* textField(const QString& label) const;

    bool hasUnsavedChanges() const override { return isOpen() && (touched_ || hasTypedInput(this)); }
    QString unsavedChangesText() const override;
    // The line the window's close shows for an editor titled `title`.
    static QString unsavedChangesTextOf(const QString& title);

protected:
    ItemEditorDialog(QWidget* parent, std::optional<PlaylistItem> initial, Frame frame);

    // Where the editor's rows go, top to bottom (the column, or the place a
    // special frame such as the round one gives).
    QVBoxLayout* form() const { return form_; }
    void setForm(QVBoxLayout* form) { form_ = form; }

    // The initial item's id, or the empty text for a new item.
    QString initialId() const;

    // ---- What the editor provides ---------------------------------------------
    // Brings the widgets and previews up to date with the state.
    virtual void refresh() {}
    // The editor's validity rule: the submit button is enabled while it holds.
    virtual bool canSave() const { return true; }
    // Builds the item and calls finishWith(); runs only while the submit
    // button is enabled.
    virtual void save() = 0;

    // To be called after every change of the state: shows the bound rows
    // again, calls refresh() and recomputes the submit button.
    void changed();

    // While one exists, changed() (and every signal of the fields that calls
    // it) is the editor filling itself in, not a change of the operator's.
    class FillingIn {
    public:
        explicit FillingIn(ItemEditorDialog* dialog) : dialog_(dialog), was_(dialog->fillingIn_)
        {
            dialog_->fillingIn_ = true;
        }
        ~FillingIn() { dialog_->fillingIn_ = was_; }
        FillingIn(const FillingIn&) = delete;
        FillingIn& operator=(const FillingIn&) = delete;

    private:
        ItemEditorDialog* dialog_;
        bool was_;
    };
    // Closes the dialog with `item`.
    void finishWith(PlaylistItem item);
    // True while the dialog is open: a coroutine that resumes after it was
    // closed must not touch it any more (check a QPointer first).
    bool isOpen() const { return isVisible() && !finished_; }

    // ---- Rows -----------------------------------------------------------------
    // Rows added between beginSection() and endSection() go into one widget,
    // which the editor shows or hides as a whole (the analog-only rows...).
    // Sections nest.
    QWidget* beginSection();
    void endSection();
    // The duration field under its label (the item's duration or the fallback).
    QLineEdit* addDurationRow(const DurationRow& row);
    // A one-line field under its label, with an optional help line under it
    // and an optional maximum length (then a counter shows the length typed).
    // Each keystroke calls changed().
    QLineEdit* addTextRow(const QString& label, const QString& hint, const QString& text = {},
                          const QString& help = {}, int maxLength = 0);
    // A grey note of 11 pixels, and a grey caption above a group of controls.
    QLabel* addNote(const QString& text);
    QLabel* addCaption(const QString& text);
    static QLabel* makeNote(const QString& text, QWidget* parent, int pixelSize = 11);
    // Lines a list row (a colour row, a switch) up with the fields.
    static void alignRow(QWidget* row);
    // A colour row showing and changing *target, which the editor owns.
    ColorPickerField* addColorRow(const QString& label, QColor* target);
    void showColors();
    // The header switches (logo, clock) showing and changing *logo and *clock,
    // lined up with the fields.
    HeaderOptions* addHeaderOptions(bool* logo, bool* clock);
    // A switch row showing and changing *target.
    SwitchRow* addSwitch(const QString& title, const QString& subtitle, bool* target);
    // A row of choice chips (label, value); the chip whose value equals
    // *target is selected, a click sets *target to its value.
    QList<ChoiceChip*> addChips(const QList<QPair<QString, QString>>& chips, QString* target);
    // The dial numerals picker ("Chiffres sur le cadran") showing and changing
    // *target.
    DialNumeralsPicker* addDialNumerals(QString* target);
    // The background-photo row (status text, choose/change, "Retirer", and
    // the 56 × 56 thumbnail in the thumbnail look), opened on the initial
    // item's localFilePath; a picked picture is copied as `prefix` followed by
    // the time in milliseconds and its lower-case extension.
    BackgroundPhotoRow* addBackgroundPhotoRow(const QString& prefix, BackgroundPhotoRow::Look look);

    // Opens the dialog and completes with the item yielded, or none when it
    // was cancelled or dismissed; the dialog is deleted afterwards.
    static QCoro::Task<std::optional<PlaylistItem>> run(ItemEditorDialog* dialog);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void done(int result) override;

    std::optional<PlaylistItem> initial_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* form_;
    QList<QVBoxLayout*> outerForms_;
    MaterialButton* cancel_;
    MaterialButton* save_;
    QLineEdit* duration_ = nullptr;
    QLabel* durationHelp_ = nullptr;
    qint64 durationFallback_ = 0;
    DurationRule durationRule_ = DurationRule::Ordinary;
    BackgroundPhotoRow* photoRow_ = nullptr;
    std::optional<PlaylistItem> saved_;
    bool finished_ = false;
    bool touched_ = false;
    bool fillingIn_ = false;
    QList<QPair<ColorPickerField*, QColor*>> colorRows_;
    QList<QPair<SwitchRow*, bool*>> switches_;
    struct BoundHeader {
        HeaderOptions* options;
        bool* logo;
        bool* clock;
    };
    QList<BoundHeader> headers_;
    QList<QPair<QList<QPair<ChoiceChip*, QString>>, QString*>> chipRows_;
    QList<QPair<DialNumeralsPicker*, QString*>> numeralPickers_;
};
