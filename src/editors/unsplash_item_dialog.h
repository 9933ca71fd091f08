#pragma once

#include "editors/item_editor_dialog.h"
#include "models/unsplash_photo.h"

class CircularProgress;
class QAbstractButton;
class PickedCard;
class QGridLayout;
class QLabel;
class QScrollArea;
class SearchPickPanel;

// The stock-photo editor: finds a photo on the photo service, downloads it
// once into the media folder and returns an ordinary image item of that copy.
// It only adds items.
class UnsplashItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context);
    using QWidget::show;

    explicit UnsplashItemDialog(QWidget* parent);

    const std::optional<UnsplashPhoto>& selected() const { return selected_; }
    bool isDownloading() const { return downloading_; }
    SearchPickPanel* searchPanel() const { return panel_; }
    QScrollArea* grid() const { return gridArea_; }
    QList<QAbstractButton*> cells() const { return cells_; }
    PickedCard* pickedCard() const { return card_; }
    QLabel* errorLabel() const { return error_; }

    // While the photo is fetched the dialog cannot be left.
    void reject() override;

protected:
    bool canSave() const override { return selected_ && !downloading_; }
    void refresh() override;
    void save() override { confirm(); }

private:
    void showGrid();
    QCoro::Task<void> confirm();
    void setError(std::optional<QString> error);

    std::optional<UnsplashPhoto> selected_;
    bool downloading_ = false;
    std::optional<QString> error_text_;
    SearchPickPanel* panel_;
    QScrollArea* gridArea_;
    QGridLayout* gridLayout_;
    QList<QAbstractButton*> cells_;
    PickedCard* card_;
    QWidget* chosenSection_;
    QLabel* error_;
    CircularProgress* addRing_;
};
