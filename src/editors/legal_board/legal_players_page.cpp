/*
 * Builds a page that lists the stored players, each with a tick box, a state line, a result line
 * and a refresh button, and gives subclasses the means to query and command them. A subclass hands
 * its form to build(), which starts load(); a spinner stays up until the players have been read.
 * The data sits in boards_ and the widgets in rows_, filled in step so that one index serves both.
 * Network steps are coroutines that write into a board, after which updateRow() redraws the row
 * from it. The page can be destroyed while one of them is suspended, so each checks a QPointer
 * before touching members again.
 */
#include "editors/legal_board/legal_players_page.h"

#include "services/local_store.h"
#include "ui/app_bar.h"
#include "ui/circular_progress.h"
#include "ui/icon_button.h"
#include "ui/plain_button_text.h"
#include "ui/snack_bar.h"
#include "ui/text_label.h"
#include "utils/exception_text.h"
#include "widgets/device_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Holds the override in a function-local static. It is read only when a page is constructed, so a
// test has to set it before creating the page.
std::optional<DeviceApiTimeouts>& testTimeouts()
{
    static std::optional<DeviceApiTimeouts> timeouts;
    return timeouts;
}

// Pads to two digits: 7 gives "07", 12 stays "12".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Borrowed pointers to one row's widgets; Qt's parent-child tree owns the widgets themselves.
struct LegalPlayersPage::RowViews {
    QWidget* row = nullptr;
    QCheckBox* tick = nullptr;
    QLabel* first = nullptr;
    QLabel* result = nullptr;
    IconButton* refresh = nullptr;
};

LegalPlayersPage::LegalPlayersPage(const QString& title, QWidget* parent)
    : QWidget(parent), api_(std::make_shared<DeviceApi>(testTimeouts().value_or(DeviceApiTimeouts{})))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new AppBar(title, this);
    layout->addWidget(appBar_);
    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);
    // Added first, so the spinner is index 0 of the stack; build() adds the real content as index
    // 1, and load() switches to it.
    auto* waiting = new QWidget(body_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new CircularProgress(40, 4, waiting), 0, Qt::AlignCenter);
    waitingLayout->addStretch(1);
    body_->addWidget(waiting);
}

LegalPlayersPage::~LegalPlayersPage() = default;

void LegalPlayersPage::setTimeoutsForTesting(std::optional<DeviceApiTimeouts> timeouts)
{
    testTimeouts() = std::move(timeouts);
}

QWidget* LegalPlayersPage::sectionTitle(const QString& text, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 20, 0, 8);
    auto* label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::Bold);
    label->setFont(font);
    layout->addWidget(label);
    return box;
}

// Takes over `form` by adding it to the page's column. Meant to be called once, since load()
// appends to boards_ and rows_ and relies on index 1 being this content.
void LegalPlayersPage::build(const QString& intro, QVBoxLayout* form)
{
    auto* area = new QScrollArea(body_);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    column->addWidget(textLabel(intro, TextRole::Muted, content));
    column->addWidget(sectionTitle(QStringLiteral("Bornes"), content));
    rowsHost_ = new QVBoxLayout;
    rowsHost_->setSpacing(4);
    column->addLayout(rowsHost_);
    noPlayer_ = textLabel(QStringLiteral("Aucun écran enregistré : ajoutez d'abord la borne dans l'onglet « Écrans »."),
                          TextRole::Body, content);
    noPlayer_->setObjectName(QStringLiteral("noPlayer"));
    noPlayer_->hide();
    column->addWidget(noPlayer_);
    column->addLayout(form);
    column->addStretch(1);
    area->setWidget(content);
    body_->addWidget(area);
    body_->setCurrentIndex(0);
    // Not awaited: the coroutine runs on from the event loop after build() has returned.
    load();
}

QCoro::Task<void> LegalPlayersPage::load()
{
    QPointer<LegalPlayersPage> self(this);
    QList<Device> devices;
    std::exception_ptr failure;
    try {
        devices = co_await LocalStore().loadDevices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // The players are stored but cannot be read: say so, rather than
        // asking for players to be added.
        noPlayer_->setText(LocalStore::devicesFailureText(failure));
        applyTextRole(noPlayer_, TextRole::Error);
    }
    for (const Device& device : std::as_const(devices)) {
        Board board;
        board.device = device;
        boards_.append(board);
        auto views = std::make_shared<RowViews>();
        views->row = new QWidget;
        views->row->setObjectName(QStringLiteral("playerRow"));
        auto* h = new QHBoxLayout(views->row);
        h->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        views->tick = new QCheckBox(plainButtonText(DeviceTile::shownName(device)), views->row);
        texts->addWidget(views->tick);
        views->first = textLabel(QString(), TextRole::Muted, views->row);
        views->first->setObjectName(QStringLiteral("stateLine"));
        views->first->setContentsMargins(24, 0, 0, 0);
        texts->addWidget(views->first);
        views->result = textLabel(QString(), TextRole::Semibold, views->row);
        views->result->setObjectName(QStringLiteral("resultLine"));
        views->result->setContentsMargins(24, 0, 0, 0);
        texts->addWidget(views->result);
        h->addLayout(texts, 1);
        views->refresh = new IconButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), views->row);
        h->addWidget(views->refresh, 0, Qt::AlignTop);
        // The lambdas keep the position rather than a reference, because appending further boards
        // may move the elements in memory.
        const int index = int(boards_.size()) - 1;
        connect(views->tick, &QCheckBox::toggled, this, [this, index](bool on) {
            if (index < boards_.size())
                boards_[index].ticked = on;
            emit changed();
        });
        connect(views->refresh, &QToolButton::clicked, this, [this, index] { refreshEntry(index); });
        rowsHost_->addWidget(views->row);
        rows_.append(views);
    }
    // After a failed read the list is empty too, so this same label appears, carrying the error
    // text set above.
    noPlayer_->setVisible(boards_.isEmpty());
    loading_ = false;
    body_->setCurrentIndex(1);
    for (int i = 0; i < boards_.size(); ++i)
        updateRow(i);
    emit loaded();
    // None of these is awaited, so a player that is slow to answer does not delay the others.
    for (int i = 0; i < boards_.size(); ++i)
        refreshEntry(i);  // side by side
}

QCoro::Task<void> LegalPlayersPage::refreshEntry(int index)
{
    if (index < 0 || index >= boards_.size())
        co_return;
    QPointer<LegalPlayersPage> self(this);
    // Leaving Reach::ok disables the tick box and takes the player out of selected() until the
    // answer is in; the tick itself is kept.
    boards_[index].reach = Reach::checking;
    updateRow(index);
    // Copied because a reference into boards_ might not survive the suspension below.
    const Device device = boards_[index].device;
    std::optional<nlohmann::ordered_json> state;
    bool failed = false;
    try {
        state = co_await readState(*api_, device);
    } catch (...) {
        failed = true;  // every failure of the request reads as unreachable
    }
    if (!self)
        co_return;
    Board& board = boards_[index];
    if (failed) {
        // The last state read is left in the board; only the reach changes.
        board.reach = Reach::offline;
    } else {
        board.state = state;
        // An answer that is missing or is not a JSON object counts as an old player. stateRead()
        // runs only for a usable state, and before the row is redrawn.
        board.reach = state && state->is_object() ? Reach::ok : Reach::oldPlayer;
        if (board.reach == Reach::ok)
            stateRead(index);
    }
    updateRow(index);
}

// Sends to one player at a time, in the order of `chosen`, whose indexes must be valid. The API
// and the devices are copied up front so that the sending goes on to the last player even if the
// page is closed meanwhile. `call` can therefore run without the page and must guard its own use
// of it, whereas `report` is skipped once the page is gone.
QCoro::Task<void> LegalPlayersPage::sendToEach(QList<int> chosen, Call call, Report report)
{
    QPointer<LegalPlayersPage> self(this);
    const std::shared_ptr<DeviceApi> api = api_;
    QList<Device> devices;
    for (int i : chosen)
        devices.append(boards_.at(i).device);
    for (qsizetype k = 0; k < chosen.size(); ++k) {
        std::optional<QString> failure;
        try {
            // The call is made apart from the co_await: no temporary may live
            // in an awaited expression (g++ 12 destroys such temporaries twice).
            QCoro::Task<std::optional<QString>> pending = call(api, devices.at(k), chosen.at(k));
            failure = co_await std::move(pending);
        } catch (...) {
            // A thrown error becomes the failure text of that player alone, and the loop moves on
            // to the next.
            failure = exceptionText(std::current_exception());
        }
        if (self)
            report(chosen.at(k), failure);
    }
}

// A tick is not enough, since a ticked player may have become unreachable: with 0, 1 and 2 ticked
// and 1 offline, the result is 0 and 2.
QList<int> LegalPlayersPage::selected() const
{
    QList<int> out;
    for (int i = 0; i < boards_.size(); ++i) {
        if (boards_[i].ticked && boards_[i].reach == Reach::ok)
            out.append(i);
    }
    return out;
}

// Sets the flag first, as updateRow() reads it to lock the tick boxes and refresh buttons. Each
// updateRow() also emits changed(), so with three rows the signal fires four times here; slots
// connected to it must tolerate repeats.
void LegalPlayersPage::setBusy(bool busy)
{
    busy_ = busy;
    for (int i = 0; i < boards_.size(); ++i)
        updateRow(i);
    busyChanged();
    emit changed();
}

// An empty `line` hides the result line. The index is not checked here, so it must belong to a
// loaded board.
void LegalPlayersPage::setResult(int index, std::optional<QString> line, bool succeeded)
{
    boards_[index].result = std::move(line);
    boards_[index].succeeded = succeeded;
    updateRow(index);
}

// Without a value the previous state is kept. The row is not redrawn: the new state shows at the
// next updateRow(), for instance through setResult().
void LegalPlayersPage::setState(int index, std::optional<nlohmann::ordered_json> state)
{
    if (state)
        boards_[index].state = std::move(state);
}

void LegalPlayersPage::updateRow(int index)
{
    if (index < 0 || index >= rows_.size())
        return;
    const Board& board = boards_[index];
    RowViews& views = *rows_[index];
    QString first;
    switch (board.reach) {
    case Reach::checking: first = QStringLiteral("Vérification…"); break;
    case Reach::ok:
        // The fallback to an empty object spares stateLine() a missing state.
        first = stateLine(board.state.value_or(nlohmann::ordered_json::object()));
        break;
    case Reach::oldPlayer: first = QStringLiteral("Player trop ancien : mettez-le à jour"); break;
    case Reach::offline: first = QStringLiteral("Injoignable (borne éteinte ou autre réseau)"); break;
    }
    views.first->setText(first);
    views.first->setAccessibleName(first);
    views.result->setVisible(board.result.has_value());
    views.result->setText(board.result.value_or(QString()));
    views.result->setAccessibleName(board.result.value_or(QString()));
    views.result->setStyleSheet(board.succeeded ? QStringLiteral("color: #388E3C;") : QStringLiteral("color: #D32F2F;"));
    // Disabling the box does not untick it, so the choice is back once the player answers again.
    views.tick->setEnabled(board.reach == Reach::ok && !busy_);
    views.tick->setAccessibleDescription(first);
    views.refresh->setEnabled(!busy_);
    emit changed();
}

// Gives null for an index out of range, which includes every index before load() has filled the
// rows.
QWidget* LegalPlayersPage::rowAt(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_[index]->row : nullptr;
}

QCheckBox* LegalPlayersPage::tickBox(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_[index]->tick : nullptr;
}

IconButton* LegalPlayersPage::refreshButton(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_[index]->refresh : nullptr;
}

void LegalPlayersPage::snack(const QString& text)
{
    SnackBar::show(this, text, 4000);
}

// Formats an ISO time as local day, month, hour and minute, without the year; anything but a valid
// ISO string gives an empty text. Converting to local time comes before the fields are read
// because it can change the day: 23:30 UTC on the 31st of May, seen at UTC+2, gives "01/06 à
// 01:30".
QString LegalPlayersPage::moment(const nlohmann::ordered_json& isoText)
{
    if (!isoText.is_string())
        return {};
    QDateTime at = QDateTime::fromString(QString::fromStdString(isoText.get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid())
        return {};
    at = at.toLocalTime();
    return two(at.date().day()) + u'/' + two(at.date().month()) + QStringLiteral(" à ") + two(at.time().hour()) + u':' +
           two(at.time().minute());
}
