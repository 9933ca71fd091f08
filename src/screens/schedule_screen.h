#pragma once

#include "models/device.h"
#include "models/device_schedule.h"
#include "models/saved_playlist.h"
#include "models/schedule_slot.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class AppBar;
class Card;
class DeviceApi;
class LocalStore;
class MaterialButton;

// The page "Planification" of one player: the programmes of its schedule with
// the default one, the time slots (edited in a bottom sheet), and the sending
// of the whole schedule with its programmes as one bundle. Every change is
// stored at once; a failed save is reported in a snack bar and the page keeps
// the change, which the next save stores with the rest. A slot being edited in
// its sheet is the page's unsaved work until the sheet saves it: the window's
// close asks with the page's line.
class ScheduleScreen : public QWidget, public PendingWork {
    Q_OBJECT
public:
    explicit ScheduleScreen(Device device, QWidget* parent = nullptr);
    ~ScheduleScreen() override;

    const Device& device() const { return device_; }
    bool isLoading() const { return loading_; }
    bool isSending() const { return sending_; }
    // The text of a failed load, shown in place of the page.
    const std::optional<QString>& loadError() const { return loadError_; }

    // Every stored programme, by name in code-point order.
    const QList<SavedPlaylist>& programmes() const { return programmes_; }
    // The player's schedule as the page holds it (none until loaded).
    const std::optional<DeviceSchedule>& schedule() const { return schedule_; }
    // The stored programmes whose id is in the schedule, in name order.
    QList<SavedPlaylist> includedPrograms() const;

    AppBar* appBar() const { return appBar_; }
    QWidget* currentBody() const;
    QWidget* loadingPage() const { return loadingPage_; }
    QWidget* errorPage() const { return errorPage_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QWidget* readyPage() const { return readyPage_; }
    QAbstractButton* addProgramButton() const;
    QAbstractButton* addSlotButton() const;
    QAbstractButton* sendButton() const;
    // The cards as shown, top to bottom. Each card's labels are named "title"
    // and "subtitle"; a programme card's menu button is named "menu", a slot
    // card's delete button "delete" and its priority circle "priority".
    QList<Card*> programCards() const;
    QList<Card*> slotCards() const;
    QLabel* noProgramLabel() const { return noProgram_; }
    QLabel* noSlotLabel() const { return noSlot_; }

    // "Les modifications de la planification de « Accueil » seront perdues."
    QString unsavedChangesText() const override;

signals:
    // The first load has ended (the page shows the schedule or the failure).
    void loaded();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> persist();
    QCoro::Task<void> addProgram();
    void removeProgram(const SavedPlaylist& programme);
    void setDefault(const SavedPlaylist& programme);
    QCoro::Task<void> addSlot();
    QCoro::Task<void> openSlot(ScheduleSlot slot);
    void deleteSlot(const QString& slotId);
    QCoro::Task<void> send();

    void showProgramMenu(const SavedPlaylist& programme, QWidget* anchor);
    Card* programCard(const SavedPlaylist& programme);
    Card* slotCard(const ScheduleSlot& slot);
    QString programNameOf(const QString& programId) const;
    void refresh();
    void rebuildLists();

    Device device_;
    std::shared_ptr<LocalStore> store_;
    std::shared_ptr<DeviceApi> api_;
    bool loading_ = true;
    bool sending_ = false;
    // From the press of the send button to the end of the sending, so that a
    // second press meanwhile starts nothing.
    bool sendRunning_ = false;
    std::optional<QString> loadError_;
    QList<SavedPlaylist> programmes_;
    std::optional<DeviceSchedule> schedule_;

    AppBar* appBar_;
    QStackedWidget* body_;
    QWidget* loadingPage_;
    QWidget* errorPage_;
    QLabel* errorLabel_;
    QWidget* readyPage_;
    QWidget* programList_;
    QVBoxLayout* programLayout_;
    QLabel* noProgram_;
    QWidget* slotList_;
    QVBoxLayout* slotLayout_;
    QLabel* noSlot_;
    MaterialButton* addProgram_;
    MaterialButton* addSlot_;
    MaterialButton* send_;
};
