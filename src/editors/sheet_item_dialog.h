#pragma once

#include "editors/item_editor_dialog.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class SlidePreview;

// What the key-figure and menu-of-the-day editors share: both point the
// player at a Google Sheets document published as CSV, which the player
// downloads itself, regularly; the operator changes what is shown by editing
// the sheet. KpiItemDialog and MenuItemDialog give their texts, defaults and
// item factory.
class SheetItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    struct Kind {
        QString addTitle;
        QString editTitle;
        QString previewText;
        QString labelField;
        QString labelHint;
        qint64 defaultDuration;
        QString photoPrefix;
        QString help;
        // The sheet address and the label of a stored item of the kind.
        std::function<std::optional<QString>(const PlaylistItem&)> storedUrl;
        std::function<std::optional<QString>(const PlaylistItem&)> storedLabel;
    };

    // What the factory of the kind is given.
    struct Values {
        QString id;
        qint64 durationSec;
        QString url;
        std::optional<QString> label;
        QString bgColor;
        QString textColor;
        std::optional<QString> localFilePath;
    };

    // The address saved from the field's text: one line (line breaks typed or
    // pasted inside it taken out), without blanks around it.
    static QString addressOf(const QString& typed);

    QColor background() const { return bgColor_; }
    QColor textColor() const { return textColor_; }

    SlidePreview* preview() const { return preview_; }
    QPlainTextEdit* urlField() const { return url_; }
    QLineEdit* labelField() const { return label_; }

protected:
    SheetItemDialog(std::optional<PlaylistItem> initial, QWidget* parent, Kind kind);

    // The item of the kind made from the values.
    virtual PlaylistItem build(const Values& values) const = 0;

    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    // Takes line breaks out of the address field as they come, the cursor
    // staying at its place in the text.
    void keepAddressOnOneLine();

    Kind kind_;
    QColor bgColor_;
    QColor textColor_;
    SlidePreview* preview_;
    QPlainTextEdit* url_;
    QLineEdit* label_;
};
