#pragma once

#include "models/device.h"
#include "models/saved_playlist.h"
#include "ui/elided_label.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class AppBar;
class BusyDialog;
class Card;
class DeviceApi;
class FloatingActionButton;
class IconBadge;
class IconButton;
class ScrollingRowList;
class LocalStore;
class WaitingPane;

// The "Programmes" tab of the home screen: the programmes stored on this
// machine, the most recently changed first, one card each. A card opens the
// actions sheet (edit, rename, duplicate, send, publish, export, delete), a
// long press or a right click renames at once. The title bar imports a
// programme file and opens the linked social accounts; the floating button
// creates a programme. Every change is stored as a new record, and the list
// takes that record alone: its card is updated, or moved to its place among
// the newest first, inserted or removed, whatever the length of the list. The
// list is read off the window's thread while the tab shows its loading state,
// and only the cards in view (and a screenful around them) are made, so
// thousands of programmes switch and scroll at once.
class ProgrammesTab : public QWidget {
    Q_OBJECT
public:
    explicit ProgrammesTab(QWidget* parent = nullptr);
    ~ProgrammesTab() override;

    // The rows of the actions sheet, in their order.
    enum class Action { edit, rename, duplicate, send, publish, exportFile, remove };

    bool isLoading() const { return loading_; }
    const QList<SavedPlaylist>& playlists() const { return playlists_; }

    AppBar* appBar() const { return appBar_; }
    IconButton* importButton() const { return importButton_; }
    IconButton* socialButton() const { return socialButton_; }
    FloatingActionButton* newButton() const { return newButton_; }
    // The page shown: the loading indicator (or the failure of the load),
    // the empty text or the list.
    QWidget* currentBody() const;
    WaitingPane* loadingPage() const { return loadingPage_; }
    QWidget* emptyPage() const { return emptyPage_; }
    QScrollArea* listPage() const { return listPage_; }

    // One programme's card, top to bottom in list order.
    struct CardView {
        Card* card = nullptr;
        IconBadge* badge = nullptr;
        ElidedLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        QWidget* strip = nullptr;  // nullptr for a programme without items
        IconButton* more = nullptr;
    };
    // The cards made, top to bottom: those in view and a screenful around them.
    QList<CardView> cardViews() const;

    // The card's first subtitle line.
    static QString summaryOf(const SavedPlaylist& playlist);
    // The programme's name, or "Programme sans nom" when it is empty.
    static QString displayName(const SavedPlaylist& playlist);

signals:
    // A load has ended (the list replaced, or its failure shown).
    void loaded();

private:
    QCoro::Task<void> load();
    void rebuildList();
    void refresh();
    // The programme as stored now takes its place in the list (newest first).
    void placeProgramme(const SavedPlaylist& playlist);
    // The programmes with that localId leave the list.
    void dropProgramme(const QString& localId);
    int indexOfProgramme(const QString& localId) const;

    QCoro::Task<void> createNew();
    QCoro::Task<void> openEditor(SavedPlaylist playlist);
    QCoro::Task<void> openActions(SavedPlaylist playlist);
    QCoro::Task<void> rename(SavedPlaylist playlist);
    QCoro::Task<void> duplicate(SavedPlaylist playlist);
    QCoro::Task<void> remove(SavedPlaylist playlist);
    QCoro::Task<void> sendToDevice(SavedPlaylist playlist);
    QCoro::Task<void> sendPlaylistTo(SavedPlaylist playlist, Device device);
    QCoro::Task<void> publish(SavedPlaylist playlist);
    QCoro::Task<void> exportPlaylist(SavedPlaylist playlist);
    QCoro::Task<void> importPlaylist();
    QCoro::Task<void> openSocialAccounts();
    QCoro::Task<bool> offersPublishing(SavedPlaylist sent);

    QPointer<BusyDialog> showBusy(const QString& text);
    static void hideBusy(QPointer<BusyDialog> busy);
    QCoro::Task<void> showError(QString title, std::exception_ptr failure);

    std::shared_ptr<LocalStore> store_;
    std::shared_ptr<DeviceApi> api_;
    QList<SavedPlaylist> playlists_;
    bool loading_ = true;

    AppBar* appBar_;
    IconButton* importButton_;
    IconButton* socialButton_;
    FloatingActionButton* newButton_;
    QStackedWidget* body_;
    WaitingPane* loadingPage_;
    QWidget* emptyPage_;
    QScrollArea* listPage_;
    ScrollingRowList* list_;
};
