/*
 * Reads the stored players, lists them as tiles and asks each one over the network whether it
 * answers. The constructor builds the widgets and starts load(), which replaces devices_, rebuilds
 * the tiles and then starts checkAll(); each check reports through setStatus(). Adding, removing
 * and closing a detail page end in another load(), so the list follows the store and is not
 * patched by hand. refresh() picks the visible page from loading_, loadFailure_ and devices_, and
 * has to run after any of them changes. The coroutines can outlive the tab: each keeps a QPointer
 * to it and tests that pointer after a wait before touching members.
 */
#include "screens/devices_tab.h"

#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "screens/screen_factory.h"
#include "services/device_api.h"
#include "services/local_store.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/dialogs.h"
#include "ui/floating_action_button.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/pull_gesture.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/retire_widget.h"
#include "ui/waiting_pane.h"
#include "widgets/device_tile.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <optional>
#include <vector>

namespace {

// The value under this key is compared with Device::id in openQueueCounter().
const QString kLastQueueDeviceKey = QStringLiteral("vorlane_tamblorin.queue_agent.last_device");

// The colour is read from the theme once, when the label is made; it goes through a copy of the
// palette so the other roles keep their values.
QLabel* greyLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    label->setPalette(palette);
    return label;
}

// The id remembered by the queue counter; none when it cannot be read.
std::optional<QString> lastQueueDeviceId()
{
    // A preference that cannot be read must not block the queue counter: the caller then picks a
    // player as if none had been remembered.
    try {
        return PluginRegistry::instance().preferenceStore().getString(kLastQueueDeviceKey);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// All widgets are made before the last two calls, because load() runs at once up to its first wait
// and later uses the body, the waiting page and the list layout.
DevicesTab::DevicesTab(QWidget* parent)
    : QWidget(parent), store_(std::make_shared<LocalStore>()), api_(std::make_unique<DeviceApi>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(QStringLiteral("Écrans"), this);
    refreshIndicator_ = new CircularProgress(20, 2, appBar_);
    refreshIndicator_->hide();
    auto* queue = new MaterialButton(QStringLiteral("Guichet"), MaterialButton::Kind::Text, appBar_);
    queue->setIconName(QStringLiteral("confirmation_number"));
    // The icon is set through the local pointer, since the member is a plain QAbstractButton
    // without setIconName().
    queueButton_ = queue;
    appBar_->addAction(refreshIndicator_);
    appBar_->addAction(queueButton_);
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    loadingPage_ = new WaitingPane(body_);
    exposeAsAlert(loadingPage_->textLabel());
    body_->addWidget(loadingPage_);

    emptyPage_ = new QWidget(body_);
    auto* emptyLayout = new QVBoxLayout(emptyPage_);
    emptyLayout->setContentsMargins(16, 0, 16, 0);
    emptyLayout->addSpacing(120);
    emptyLayout->addWidget(greyLine(QStringLiteral("Aucun écran enregistré."), emptyPage_));
    emptyLayout->addWidget(greyLine(QStringLiteral("Appuyez sur + pour en ajouter un."), emptyPage_));
    emptyLayout->addStretch(1);
    body_->addWidget(emptyPage_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    listContent_ = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(listContent_);
    // Room below the last tile for the floating button.
    listLayout_->setContentsMargins(12, 8, 12, 88);
    listLayout_->setSpacing(4);
    // This stretch stays the last item of the layout for good: it pushes the tiles to the top, and
    // rebuildList() inserts before it and leaves it in place.
    listLayout_->addStretch(1);
    scroll->setWidget(listContent_);
    listPage_ = scroll;
    body_->addWidget(listPage_);

    // Kept out of the layout so that it can lie over the list instead of taking a row of its own.
    addButton_ = new FloatingActionButton(QStringLiteral("add"), QStringLiteral("Ajouter un écran"), this);

    // The list, and the empty list, answer the pull gesture, as the detail
    // screen does; F5 does the same from the keyboard.
    new PullGesture(scroll, [this] { refreshAll(); });
    new PullGesture(emptyPage_, [this] { refreshAll(); });
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 counts only while the focus is inside this tab. With the default window-wide context it
    // would clash with another page of the same window that also takes F5.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { refreshAll(); });
    connect(queueButton_, &QAbstractButton::clicked, this, [this] { openQueueCounter(false); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] { add(); });

    // loading_ starts true, so this shows the waiting page until load() has a result.
    refresh();
    load();
}

DevicesTab::~DevicesTab() = default;

QWidget* DevicesTab::currentBody() const
{
    return body_->currentWidget();
}

QList<DeviceTile*> DevicesTab::tiles() const
{
    QList<DeviceTile*> result;
    for (int i = 0; i < listLayout_->count(); ++i) {
        // Dividers and the stretch share the layout with the tiles; the cast gives null for both,
        // so only tiles are kept, in the order shown.
        if (auto* tile = qobject_cast<DeviceTile*>(listLayout_->itemAt(i)->widget()))
            result.append(tile);
    }
    return result;
}

QCoro::Task<void> DevicesTab::load()
{
    QPointer<DevicesTab> self(this);
    // A reference of its own keeps the store alive until the read ends, even when the tab is
    // destroyed during the wait.
    const std::shared_ptr<LocalStore> store = store_;
    QList<Device> loadedDevices;
    std::exception_ptr failure;
    try {
        loadedDevices = co_await store->loadDevices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only the first load shows the waiting page as a spinner. The flag is not raised again, so
    // later loads leave the old list in view until the new one is ready.
    loading_ = false;
    if (failure) {
        // Why takes the list's place, instead of a spinner for ever; the
        // stored text stays as it is.
        devices_.clear();
        loadFailure_ = LocalStore::devicesFailureText(failure);
    } else {
        devices_ = loadedDevices;
        loadFailure_.reset();
    }
    loadingPage_->setText(loadFailure_);
    // The tiles have to exist before the checks start, because setStatus() looks for them by id.
    rebuildList();
    refresh();
    emit loaded();
    // The checks are started but not awaited: whoever awaits load() goes on as soon as the list is
    // drawn, without waiting for slow players. After a failure there is nothing to check, and
    // allChecked() is not emitted.
    if (!failure)
        checkAll();
}

QCoro::Task<void> DevicesTab::checkAll()
{
    QPointer<DevicesTab> self(this);
    // A copy, because another load() may replace devices_ while the checks run.
    const QList<Device> listed = devices_;
    // The first loop starts all the requests and the second only waits, so the total is about the
    // slowest player and not the sum: answers after 1, 2 and 4 seconds end the whole check after
    // about 4 seconds, not 7. A failed request is caught inside check(), so one silent player does
    // not cut the wait for the others.
    std::vector<QCoro::Task<void>> checks;
    for (const Device& device : listed)
        checks.push_back(check(device));
    // Every check is already under way; wait for each to end.
    for (QCoro::Task<void>& running : checks)
        co_await running;
    if (self)
        emit self->allChecked();
}

// The device is taken by value, since the coroutine goes on after the caller's loop variable is
// gone.
QCoro::Task<void> DevicesTab::check(Device device)
{
    QPointer<DevicesTab> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    // Set before the first wait, so the tile shows the check as soon as it starts.
    setStatus(device.id, DeviceStatus::checking);
    std::optional<QDateTime> seen;
    try {
        co_await api_->getInfo(device.ip, device.port);
        // Taken once, when the answer arrives, so that the store and the list in memory get the
        // same time.
        seen = QDateTime::currentDateTime();
        // A player removed meanwhile stays removed, and one stored anew keeps
        // its newer record: only a stored player that still has the address
        // and port checked takes the new time last seen. (The change is a
        // named local: GCC 12 mishandles lambda temporaries in co_await.)
        std::function<void(Device&)> markSeen = [seen, ip = device.ip, port = device.port](Device& stored) {
            if (stored.ip == ip && stored.port == port)
                stored.lastSeenAt = seen;
        };
        co_await store->updateDeviceIfPresent(device.id, std::move(markSeen));
    } catch (...) {
        if (self)
            setStatus(device.id, DeviceStatus::offline);
        co_return;
    }
    if (!self)
        co_return;
    // devices_ may have been replaced during the waits, so the entry is looked up again, under the
    // same address and port test as the stored record.
    for (Device& listed : devices_) {
        if (listed.id == device.id && listed.ip == device.ip && listed.port == device.port)
            listed.lastSeenAt = seen;
    }
    setStatus(device.id, DeviceStatus::online);
}

QCoro::Task<void> DevicesTab::refreshAll()
{
    // A second pull or F5 during a check is dropped. The flag also drives the indicator in the
    // title bar, which the check started by load() leaves hidden.
    if (refreshing_)
        co_return;
    QPointer<DevicesTab> self(this);
    refreshing_ = true;
    refresh();
    co_await checkAll();
    if (!self)
        co_return;
    refreshing_ = false;
    refresh();
}

QCoro::Task<void> DevicesTab::add()
{
    QPointer<DevicesTab> self(this);
    PageStack* stack = PageStack::of(this);
    QWidget* page = ScreenFactory::addDevice();
    if (!page)
        co_return;
    // Without a stack nothing would take ownership of the page, so it is deleted here.
    if (!stack) {
        delete page;
        co_return;
    }
    const QVariant result = co_await stack->pushForResult(page);
    // Leaving the pairing page without a player gives a result that is no Device; nothing is
    // stored then.
    if (!self || !result.canConvert<Device>())
        co_return;
    const Device device = result.value<Device>();
    const std::shared_ptr<LocalStore> store = store_;
    std::exception_ptr failure;
    try {
        co_await store->upsertDevice(device);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            SnackBar::show(self, LocalStore::devicesFailureText(failure));
        co_return;
    }
    if (!self)
        co_return;
    // Awaited so that the new tile is in the list before the message about it appears.
    co_await load();
    if (!self)
        co_return;
    SnackBar::show(this, QStringLiteral("Écran « ") + DeviceTile::shownName(device) + QStringLiteral(" » enregistré."));
}

QCoro::Task<void> DevicesTab::remove(Device device)
{
    QPointer<DevicesTab> self(this);
    const QString title = QStringLiteral("Supprimer cet écran ?");
    const QString text = QStringLiteral("« ") + DeviceTile::shownName(device) +
                         QStringLiteral(" » sera retiré de la liste (le contenu déjà envoyé reste sur l'écran).");
    const bool yes = co_await confirm(this, title, text, QStringLiteral("Annuler"), QStringLiteral("Supprimer"));
    if (!yes || !self)
        co_return;
    const std::shared_ptr<LocalStore> store = store_;
    std::exception_ptr failure;
    try {
        // The list is read again only after the store has removed the player; on failure the tile
        // stays and the reason is shown.
        co_await store->removeDevice(device.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self)
            SnackBar::show(self, LocalStore::devicesFailureText(failure));
        co_return;
    }
    if (self)
        co_await load();
}

QCoro::Task<void> DevicesTab::openDetail(Device device)
{
    QPointer<DevicesTab> self(this);
    PageStack* stack = PageStack::of(this);
    QWidget* page = ScreenFactory::deviceDetail(device);
    if (!page)
        co_return;
    if (!stack) {
        delete page;
        co_return;
    }
    // The result is ignored: the detail page writes to the store itself, so the list is read again
    // however it closed.
    co_await stack->pushForResult(page);
    if (self)
        co_await load();
}

// Picks the player in three steps: the remembered one, unless `choose` is set; then the only one,
// if the list has just one; then the user's pick from a sheet. With two players and a remembered
// id that matches neither, the sheet opens.
QCoro::Task<void> DevicesTab::openQueueCounter(bool choose)
{
    QPointer<DevicesTab> self(this);
    if (devices_.isEmpty()) {
        SnackBar::show(this, QStringLiteral("Ajoutez d'abord l'écran de la salle d'attente (bouton +)."));
        co_return;
    }
    std::optional<Device> taken;
    if (!choose) {
        if (const std::optional<QString> lastId = lastQueueDeviceId()) {
            for (const Device& device : devices_) {
                if (device.id == *lastId) {
                    taken = device;
                    break;
                }
            }
        }
    }
    if (!taken && devices_.size() == 1)
        taken = devices_.first();
    if (!taken) {
        // The options carry indexes into this copy, which stay right even if a load replaces
        // devices_ while the sheet is open.
        const QList<Device> choices = devices_;
        auto* sheet = new BottomSheet(this);
        sheet->addHeading(QStringLiteral("Écran de la salle d'attente"),
                          QStringLiteral("Celui qui affiche les numéros appelés (élément « File d'attente »)."));
        for (int i = 0; i < choices.size(); ++i)
            sheet->addOption(QStringLiteral("tv"), choices[i].name, {}, i);
        const std::optional<QVariant> choice = co_await sheet->awaitResult();
        sheet->deleteLater();
        if (!self || !choice)
            co_return;
        const int index = choice->toInt();
        if (index < 0 || index >= choices.size())
            co_return;
        taken = choices[index];
    }
    PageStack* stack = PageStack::of(this);
    QWidget* page = ScreenFactory::queueAgent(*taken);
    if (!page)
        co_return;
    if (!stack) {
        delete page;
        co_return;
    }
    const QVariant again = co_await stack->pushForResult(page);
    if (!self)
        co_return;
    // The page returns true to ask for another player. The type is tested first because toBool()
    // would also turn numbers and most texts into true. The new round skips the remembered id,
    // which would otherwise be picked again.
    if (again.typeId() == QMetaType::Bool && again.toBool())
        co_await openQueueCounter(true);
}

void DevicesTab::setStatus(const QString& id, DeviceStatus status)
{
    // Stored even when no tile has this id yet: rebuildList() reads it back through statusOf(), so
    // a status survives the replacement of the tiles.
    status_.insert(id, status);
    for (DeviceTile* tile : tiles()) {
        if (tile->device().id == id)
            tile->setStatus(status);
    }
}

void DevicesTab::refresh()
{
    // Tested before the empty list, since devices_ is also empty during the first load and after a
    // failed one.
    if (loading_ || loadFailure_)
        body_->setCurrentWidget(loadingPage_);
    else if (devices_.isEmpty())
        body_->setCurrentWidget(emptyPage_);
    else
        body_->setCurrentWidget(listPage_);
    refreshIndicator_->setVisible(refreshing_);
}

void DevicesTab::rebuildList()
{
    // Old tiles go later: one of them may be the sender of the action that
    // led here.
    for (DeviceTile* tile : tiles())
        retireWidget(tile);
    // Stops at one item, the stretch from the constructor. takeAt() hands over the layout item,
    // which is why it is deleted here.
    while (listLayout_->count() > 1) {
        QLayoutItem* item = listLayout_->takeAt(0);
        retireWidget(item->widget());
        delete item;
    }
    // The layout position of the next widget. Three players give tiles at 0, 2 and 4 with dividers
    // at 1 and 3, and the stretch ends at 5.
    int at = 0;
    for (const Device& device : devices_) {
        if (at > 0) {
            auto* divider = new QFrame(listContent_);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background-color: %1; border: none;").arg(Theme::scheme().outlineVariant.name()));
            listLayout_->insertWidget(at++, divider);
        }
        // Both callbacks hold their own copy of the device, as a reference into devices_ would
        // dangle after the next load.
        auto* tile = new DeviceTile(
            device, statusOf(device.id), [this, device] { openDetail(device); },
            [this, device] { remove(device); }, listContent_);
        listLayout_->insertWidget(at++, tile);
    }
}
