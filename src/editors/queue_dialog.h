#pragma once

#include "editors/item_editor_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <nlohmann/json.hpp>

#include <optional>

class LightDarkPicker;
class MaterialButton;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The editor of a queue display ("queue"): the waiting-room screen of a ticket
// queue. It composes the queues with their ticket letters, the desks with
// their direction arrows, the call behaviour, an optional title and the theme,
// kept under "queue" in the item's extra; the queue counter screen reads the
// queues and desks back from the player.
class QueueDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kMaxQueues = 8;
    static constexpr int kMaxDesks = 20;
    static constexpr int kDeskNameLength = 24;
    static constexpr int kQueueNameLength = 24;
    static constexpr qint64 kMinDuration = 10;
    static constexpr qint64 kDefaultDuration = 3600;
    static constexpr int kDefaultCallSeconds = 15;
    // The call durations offered, in seconds.
    static const QList<int>& callDurations();

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    explicit QueueDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    const QList<Json>& queues() const { return queues_; }
    const QList<Json>& desks() const { return desks_; }
    const QString& theme() const { return theme_; }
    bool sound() const { return sound_; }
    bool band() const { return band_; }
    int callSeconds() const { return callSeconds_; }

    QLineEdit* titleField() const { return title_; }
    LightDarkPicker* themePicker() const { return themePicker_; }
    QComboBox* callBox() const { return callBox_; }
    MaterialButton* addQueueButton() const { return addQueue_; }
    MaterialButton* addDeskButton() const { return addDesk_; }
    QLabel* queuesHeading() const { return queuesHeading_; }
    QLabel* desksHeading() const { return desksHeading_; }
    // The rows of the lists as shown (each a ListRow whose title is the
    // queue's or desk's label, with its "Retirer" button).
    QList<QWidget*> queueRows() const;
    QList<QWidget*> deskRows() const;

    // The duration saved: the field's whole number when it is 10 or more,
    // else 3600.
    qint64 durationSeconds() const;

    // The queue's ticket letters still free for the queue at `index` (none:
    // a new queue), in alphabetical order.
    QStringList freeLetters(std::optional<int> index) const;

    // Adds a queue (none) or edits one, through its sub-dialog.
    QCoro::Task<void> editQueue(std::optional<int> index);
    // Adds a desk (none) or renames one, through its sub-dialog.
    QCoro::Task<void> editDesk(std::optional<int> index);
    // Chooses the direction arrow of a desk.
    QCoro::Task<void> pickArrow(int index);

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void removeFrom(QList<Json>& list, int index);
    void rebuildRows();
    void orderFocus();

    Json cfg_;
    QList<Json> queues_;
    QList<Json> desks_;
    QString theme_;
    bool sound_ = true;
    bool band_ = true;
    int callSeconds_ = kDefaultCallSeconds;
    // The lists the rows show, to rebuild them only when they change.
    std::optional<QPair<QList<Json>, QList<Json>>> shown_;

    QLineEdit* title_;
    LightDarkPicker* themePicker_;
    QComboBox* callBox_;
    QLabel* queuesHeading_;
    QVBoxLayout* queueList_;
    MaterialButton* addQueue_;
    QLabel* desksHeading_;
    QVBoxLayout* deskList_;
    MaterialButton* addDesk_;
};
