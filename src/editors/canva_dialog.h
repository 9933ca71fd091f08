#pragma once

#include "models/canva_connection.h"
#include "models/canva_design.h"
#include "models/canva_item_settings.h"
#include "models/playlist_item.h"
#include "ui/pending_work.h"
#include "widgets/linking_machine.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <optional>

class BusyButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class CircularProgress;
class MaterialButton;

// The dialog through which the operator adds a Canva design to a programme
// or edits a Canva item: it links the Canva account once per machine through
// the maker's web service, lists the account's designs with a search and
// page-by-page continuation, and shows the chosen design's settings.
//
// Once the operator has chosen a design or changed one of its settings, the
// window's close asks before dropping them.
class CanvaDialog : public QDialog, public PendingWork {
    Q_OBJECT
public:
    // Opens the dialog over `context`; the new or edited item, or none when
    // the operator cancels.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial);
    using QDialog::show;

    explicit CanvaDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);
    ~CanvaDialog() override;

    // The linking options of this dialog.
    static LinkingOptions linkingOptions();

    CanvaLinkingMachine* linking() const { return machine_; }
    LinkingPhase phase() const { return machine_->phase(); }
    std::optional<QString> errorText() const { return machine_->message(); }
    const std::optional<CanvaConnection>& linkedAccount() const { return linked_; }
    const QList<CanvaDesign>& designs() const { return designs_; }
    const QString& continuation() const { return continuation_; }
    bool isLoadingDesigns() const { return loading_; }
    const CanvaItemSettings& settings() const { return settings_; }
    const std::optional<PlaylistItem>& result() const { return result_; }
    QPushButton* saveButton() const;
    QLineEdit* searchField() const { return search_; }
    // Columns of the design grid for a list area `width` points wide.
    static int columnsFor(int width);

    // The text of a design card's second line.
    static QString designLine(const CanvaDesign& design);

    QCoro::Task<void> loadDesigns(bool more = false);

    bool hasUnsavedChanges() const override;
    QString unsavedChangesText() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> init();
    QCoro::Task<void> disconnectAccount();
    void onLinked(CanvaConnection account);
    void choose(const CanvaDesign& design);
    void save();
    void refresh();
    void rebuildGrid();
    int cardHeight() const;
    void rebuildOptions();
    QWidget* buildOptions(QWidget* parent);
    void forgetAccount();

    std::optional<PlaylistItem> initial_;
    CanvaItemSettings settings_;
    CanvaLinkingMachine* machine_;
    std::optional<CanvaConnection> linked_;
    QList<CanvaDesign> designs_;
    QString continuation_;
    bool loading_ = false;
    std::optional<PlaylistItem> result_;
    bool touched_ = false;
    int columns_ = 0;

    QNetworkAccessManager* thumbnails_;
    QLabel* error_;
    QStackedWidget* body_;
    QWidget* loadingPage_;
    QWidget* disconnectedPage_;
    QWidget* waitingPage_;
    QWidget* connectedPage_;
    BusyButton* connect_;
    QWidget* existing_;
    QLabel* existingTitle_;
    QVBoxLayout* existingOptions_;
    QLabel* banner_;
    QLineEdit* search_;
    QScrollArea* list_;
    QLabel* empty_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    CircularProgress* listProgress_;
    MaterialButton* more_;
    QWidget* chosen_;
    QLabel* chosenTitle_;
    QVBoxLayout* chosenOptions_;
    QPointer<QWidget> options_;
    MaterialButton* cancel_;
    MaterialButton* save_;
};
