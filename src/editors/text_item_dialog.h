#pragma once

#include "editors/item_editor_dialog.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class SegmentedChoice;
class SlidePreview;

// The editor of a text item: a short message in a chosen font, size,
// alignment and colours, over a plain colour or a background photo, with a
// live preview above the fields. Its submit button is always enabled.
class TextItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 6;
    static constexpr double kDefaultFontSize = 48;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    TextItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // The font list in the order of the drop-down: the value written into
    // the item (none: the system font) and its label.
    static const QList<QPair<std::optional<QString>, QString>>& fontChoices();

    // ---- State ---------------------------------------------------------------
    QColor background() const { return bgColor_; }
    QColor textColor() const { return textColor_; }
    double fontSize() const { return fontSize_; }
    const std::optional<QString>& fontFamily() const { return fontFamily_; }
    const QString& textAlign() const { return textAlign_; }

    // ---- Controls ------------------------------------------------------------
    SlidePreview* preview() const { return preview_; }
    QPlainTextEdit* textEdit() const { return text_; }
    QLabel* sizeLabel() const { return sizeLabel_; }
    QSlider* sizeSlider() const { return slider_; }
    QComboBox* fontBox() const { return fontBox_; }
    SegmentedChoice* alignChoice() const { return align_; }

protected:
    void refresh() override;
    void save() override;

private:
    QColor bgColor_;
    QColor textColor_;
    double fontSize_;
    std::optional<QString> fontFamily_;
    QString textAlign_;
    bool showing_ = false;

    SlidePreview* preview_;
    QPlainTextEdit* text_;
    QLabel* sizeLabel_;
    QSlider* slider_;
    QComboBox* fontBox_;
    SegmentedChoice* align_;
};
