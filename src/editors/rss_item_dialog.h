#pragma once

#include "editors/item_editor_dialog.h"

#include <QList>
#include <QString>

#include <optional>

class QButtonGroup;
class QLineEdit;
class QRadioButton;

// The editor of a news item: one of the suggested feeds, or a feed address
// of the operator's own with an optional source name. The player reads the
// feed itself; the item carries its address and the source's name.
class RssItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 15;
    // The choice that stands for the operator's own address.
    static const QString kCustom;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    RssItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // ---- State ---------------------------------------------------------------
    const QString& selectedUrl() const { return selectedUrl_; }
    bool isCustom() const { return selectedUrl_ == kCustom; }
    QString effectiveUrl() const;
    QString effectiveLabel() const;

    // ---- Controls ------------------------------------------------------------
    // One per preset in order, then "Lien personnalisé".
    const QList<QRadioButton*>& choiceRows() const { return rows_; }
    QLineEdit* customLabelField() const { return customLabel_; }
    QLineEdit* customUrlField() const { return customUrl_; }
    QWidget* customSection() const { return customSection_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QString selectedUrl_;
    QList<QRadioButton*> rows_;
    QList<QString> rowValues_;
    QButtonGroup* group_;
    QWidget* customSection_;
    QLineEdit* customLabel_;
    QLineEdit* customUrl_;
};
