#pragma once

#include "editors/item_editor_dialog.h"

#include <QColor>
#include <QString>

#include <optional>

class QLineEdit;
class QrCodePreview;

// The editor of a QR code item: a line of text above the code, the web
// address it leads to, the colours of the background and of the text, an
// optional background photo and the duration. The player draws the code
// black on white whatever the colours; the preview here shows the code of the
// address as it will be scanned.
class QrCodeItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 12;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    QrCodeItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // True when the trimmed address begins with "http://" or "https://",
    // exactly these lower-case letters.
    static bool isWebAddress(const QString& text);

    QColor background() const { return bgColor_; }
    QColor textColor() const { return textColor_; }

    QLineEdit* labelField() const { return label_; }
    QLineEdit* urlField() const { return url_; }
    QrCodePreview* codePreview() const { return code_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QColor bgColor_;
    QColor textColor_;
    QLineEdit* label_;
    QLineEdit* url_;
    QrCodePreview* code_;
};
