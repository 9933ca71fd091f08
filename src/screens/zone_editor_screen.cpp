/*
 * Lets the operator choose a split-screen template, give its zones stored programmes or leave them
 * empty, and send the layout to one player. The state is template_, zones_, programmes_ and the
 * flags loading_ and sending_; refresh() redraws the cards and the send button from it, so code
 * that changes the state calls refresh() afterwards. load(), assignZone() and send() are
 * coroutines that the page may not outlive: after a wait they test a QPointer before touching
 * members. Cards are replaced, not updated, even while one of them is handling a click, which is
 * why their deletion is deferred.
 */
#include "screens/zone_editor_screen.h"

#include "services/device_api.h"
#include "services/local_store.h"
#include "services/manifest_builder.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/card.h"
#include "ui/circular_progress.h"
#include "ui/flow_layout.h"
#include "ui/list_row.h"
#include "ui/material_icons.h"
#include "ui/page_stack.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "widgets/device_tile.h"
#include "widgets/icon_badge.h"
#include "widgets/send_button.h"
#include "widgets/send_chain.h"

#include <QKeyEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The least width of a template card, from which the preview's size is also derived.
constexpr int kCardWidth = 104;

QString programmeName(const SavedPlaylist& programme)
{
    return programme.name().isEmpty() ? QStringLiteral("Programme sans nom") : programme.name();
}

QLabel* boldLabel(const QString& text, QWidget* parent, int pixelSize = 15)
{
    auto* label = new QLabel(text, parent);
    // Without a fixed format, QLabel guesses and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Takes a widget out of the page at once and deletes it later: it may be the
// one whose click is being handled.
void dropLater(QWidget* widget)
{
    // A layout item that holds a spacer or a nested layout has no widget, so null is accepted.
    if (!widget)
        return;
    widget->hide();
    // Without a parent, the widget is no longer freed with the page; the deferred deletion below
    // is what frees it.
    widget->setParent(nullptr);
    widget->deleteLater();
}

// The zones of a template drawn as bands of equal blocks.
class TemplatePreview : public QWidget {
public:
    TemplatePreview(QList<int> rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows))
    {
        // The two 8-pixel side margins of the card leave 104 - 16 = 88 pixels. The integer 16:9
        // height is then 88 * 9 / 16 = 49.
        const int innerWidth = kCardWidth - 2 * 8;
        setFixedSize(innerWidth, innerWidth * 9 / 16);
    }

    const QList<int>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 0x14));
        painter.drawRect(rect());
        // An empty list leaves just the grey background, and returning here avoids dividing by
        // zero below.
        if (rows_.isEmpty())
            return;
        const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
        // Every band has the same height, whatever number of blocks it holds. For rows {2, 1} in
        // the 88 × 49 preview, the inner area is 84 × 45, so each band is 22.5 high.
        const qreal bandHeight = inner.height() / rows_.size();
        painter.setBrush(QColor(0x78, 0x90, 0x9C));
        for (int band = 0; band < rows_.size(); ++band) {
            const QRectF bandRect(inner.left(), inner.top() + band * bandHeight, inner.width(), bandHeight);
            const QRectF cells = bandRect.adjusted(1, 1, -1, -1);
            // A count below one is drawn as a single block, which keeps the division valid. With
            // two blocks, the 82 pixels left inside the band give cells of 41, drawn 39 wide after
            // their 1-pixel insets.
            const int count = std::max(1, rows_.at(band));
            const qreal cellWidth = cells.width() / count;
            for (int cell = 0; cell < count; ++cell)
                painter.drawRect(QRectF(cells.left() + cell * cellWidth, cells.top(), cellWidth, cells.height())
                                     .adjusted(1, 1, -1, -1));
        }
    }

private:
    QList<int> rows_;
};

// A template's card: its preview above its caption, outlined in the primary
// colour on light blue when it is the current one.
// A clickable card: pointer, keyboard and assistive technology's press
// action choose it alike.
class TemplateCard : public Card {
public:
    // The selected state is fixed at construction: a new choice shows because refresh() builds new
    // cards, not because this one changes.
    TemplateCard(const ZoneTemplateOption& option, bool selected, std::function<void()> onTap, QWidget* parent)
        : Card(parent), id_(option.id), selected_(selected), onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("templateCard"));
        setClickable(true);
        setAccessibleName(option.label);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(6);
        column->addWidget(new TemplatePreview(option.rows, this), 0, Qt::AlignHCenter);
        // The caption stays on one line, below the preview: the card is as
        // wide as it needs.
        auto* caption = new QLabel(option.label, this);
        caption->setTextFormat(Qt::PlainText);
        caption->setAlignment(Qt::AlignCenter);
        QFont font = caption->font();
        font.setPixelSize(11);
        caption->setFont(font);
        column->addWidget(caption);
        // The 24 pixels cover the 16 of side margins and leave 8 spare. A caption of 70 pixels
        // keeps the minimum of 104, while one of 100 widens the card to 124.
        setFixedWidth(std::max(kCardWidth, QFontMetrics(font).horizontalAdvance(option.label) + 24));
        connect(this, &Card::clicked, this, [this] {
            // Calling an empty std::function would throw.
            if (onTap_)
                onTap_();
        });
    }

    const QString& templateId() const { return id_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so a 2-pixel border needs one pixel of room on the
        // outer side to avoid being clipped.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (selected_) {
            painter.setBrush(QColor(0xE3, 0xF2, 0xFD));
            painter.setPen(QPen(Theme::scheme().primary, 2));
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(QColor(0, 0, 0, 0x1F), 1));
        }
        painter.drawRoundedRect(box, 8, 8);
    }
private:
    QString id_;
    bool selected_;
    std::function<void()> onTap_;
};

// A round badge holding a zone's number.
class ZoneNumber : public QWidget {
public:
    ZoneNumber(int number, QWidget* parent) : QWidget(parent), number_(number) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::scheme().primary);
        painter.drawEllipse(rect());
        painter.setPen(Theme::scheme().onPrimary);
        QFont font = painter.font();
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// The sheet's answer: a programme, or an empty zone.
struct ZoneChoice {
    // No value stands for the empty zone; a dismissed sheet never gets as far as making a
    // ZoneChoice.
    std::optional<SavedPlaylist> programme;
};

}  // namespace

// Builds the widgets once, then lets refresh() fill them and load() fetch the programmes.
// zoneTemplates() must not be empty, since its first entry is the starting template; zones_ starts
// with one empty zone. The loading page has to be added to body_ before the editor page, because
// refresh() selects them by index 0 and 1.
ZoneEditorScreen::ZoneEditorScreen(Device device, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), api_(std::make_unique<DeviceApi>()),
      store_(std::make_shared<LocalStore>()), template_(zoneTemplates().first()), zones_{std::nullopt}
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("Écran divisé en zones"), this));

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    auto* loadingPage = new QWidget(body_);
    (new QVBoxLayout(loadingPage))->addWidget(new CircularProgress(40, 4, loadingPage), 0, Qt::AlignCenter);
    body_->addWidget(loadingPage);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(boldLabel(QStringLiteral("Modèle d'écran"), content));
    column->addSpacing(8);
    auto* templatesBox = new QWidget(content);
    // The cards get their own box, so refresh() can reach their parent through the layout and
    // empty it without touching the rest of the column.
    templates_ = new FlowLayout(templatesBox, 12, 12);
    templates_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(templatesBox);
    column->addSpacing(24);
    zonesHeading_ = boldLabel(QString(), content);
    column->addWidget(zonesHeading_);
    auto* note = new QLabel(QStringLiteral("Chaque zone joue son programme en boucle, indépendamment des autres."),
                            content);
    note->setWordWrap(true);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    QPalette grey = note->palette();
    grey.setColor(QPalette::WindowText, Theme::scheme().onSurfaceVariant);
    note->setPalette(grey);
    column->addWidget(note);
    column->addSpacing(8);
    // Holds nothing but zone cards: refresh() removes all its items, so a fixed widget added here
    // would vanish at the next redraw.
    zoneCards_ = new QVBoxLayout();
    zoneCards_->setSpacing(8);
    column->addLayout(zoneCards_);
    column->addSpacing(80);
    column->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 16);
    // The button sits outside body_, so it stays visible during loading, when refresh() keeps it
    // disabled.
    sendButton_ = new SendButton(bottom);
    bottomLayout->addWidget(sendButton_);
    layout->addWidget(bottom);
    connect(sendButton_, &QAbstractButton::clicked, this, [this] { send(); });

    // The widgets must all exist by now. loading_ is still true, so this first pass shows the
    // progress page.
    refresh();
    load();
}

ZoneEditorScreen::~ZoneEditorScreen() = default;

// Reads the stored programmes and ends the loading state. A failed read shows its message and
// leaves the list empty, yet the editor still opens and loaded() is still emitted.
QCoro::Task<void> ZoneEditorScreen::load()
{
    QPointer<ZoneEditorScreen> self(this);
    // The coroutine's own shared pointer keeps the store alive if the page is destroyed during the
    // read.
    auto store = store_;
    QList<SavedPlaylist> programmes;
    try {
        programmes = co_await store->loadPlaylists();
    } catch (const std::exception& e) {
        if (self)
            SnackBar::show(this, QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    programmes_ = programmes;
    loading_ = false;
    // Redrawn before the signal, so that a listener finds the editor page showing and the button
    // enabled.
    refresh();
    emit loaded();
}

// Changes the template and keeps the programmes of the zones that both layouts have. Going from
// four zones A, B, C, D to two keeps A and B; going back to four gives A, B and two empty zones,
// as C and D are not remembered. The option may belong to the clicked card's own handler, which
// stays valid through refresh() because dropLater() defers the deletion.
void ZoneEditorScreen::selectTemplate(const ZoneTemplateOption& option)
{
    template_ = option;
    QList<std::optional<SavedPlaylist>> zones;
    for (int i = 0; i < option.zoneCount(); ++i)
        zones.append(i < zones_.size() ? zones_.at(i) : std::nullopt);
    zones_ = zones;
    refresh();
}

// Makes the whole page match the state by discarding and rebuilding both sets of cards. It can run
// from a card's click, so old cards must go through dropLater() and not be deleted directly.
void ZoneEditorScreen::refresh()
{
    body_->setCurrentIndex(loading_ ? 0 : 1);
    sendButton_->setEnabled(!loading_ && !sending_);
    sendButton_->setSending(sending_);

    // takeAt() hands over the layout item, which is freed here, separately from the widget it
    // holds.
    while (QLayoutItem* item = templates_->takeAt(0)) {
        dropLater(item->widget());
        delete item;
    }
    for (const ZoneTemplateOption& option : zoneTemplates()) {
        // The option is captured by value because the card lives on after the loop variable is
        // gone.
        auto* card = new TemplateCard(option, option.id == template_.id, [this, option] { selectTemplate(option); },
                                      templates_->parentWidget());
        templates_->addWidget(card);
    }

    zonesHeading_->setText(QStringLiteral("Programme de chaque zone (") + QString::number(template_.zoneCount()) +
                           QLatin1Char(')'));
    while (QLayoutItem* item = zoneCards_->takeAt(0)) {
        dropLater(item->widget());
        delete item;
    }
    // One card for each zone: the badge counts from 1, while the index given to assignZone()
    // counts from 0.
    for (int i = 0; i < zones_.size(); ++i) {
        auto* card = new Card(zonesHeading_->parentWidget());
        card->setObjectName(QStringLiteral("zoneCard"));
        card->setClickable(true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        row->addWidget(new ZoneNumber(i + 1, card));
        const auto& zone = zones_.at(i);
        auto* title = new QLabel(zone ? programmeName(*zone) : QStringLiteral("Zone vide (écran noir)"), card);
        title->setObjectName(QStringLiteral("zoneTitle"));
        title->setTextFormat(Qt::PlainText);
        row->addWidget(title, 1);
        auto* chevron = new QLabel(card);
        // The pixmap is made for the screen's pixel ratio, so the icon stays sharp on high-density
        // displays.
        chevron->setPixmap(MaterialIcons::pixmap(QStringLiteral("chevron_right"), {}, 24, devicePixelRatioF()));
        row->addWidget(chevron);
        card->setAccessibleName(title->text());
        connect(card, &Card::clicked, this, [this, i] { assignZone(i); });
        zoneCards_->addWidget(card);
    }
}

// Asks for the programme of one zone in a bottom sheet and stores the answer. The options answer
// with a position in the programme list, or -1 for an empty zone; closing the sheet without an
// answer leaves the zone as it was.
QCoro::Task<void> ZoneEditorScreen::assignZone(int index)
{
    QPointer<ZoneEditorScreen> self(this);
    auto* sheet = new BottomSheet(this);
    sheet->setDragHandleVisible(true);
    sheet->contentLayout()->addWidget(
        boldLabel(QStringLiteral("Programme pour la zone ") + QString::number(index + 1), sheet->content(), 16));
    sheet->addOption(QStringLiteral("block"), QStringLiteral("Zone vide (écran noir)"), {}, QVariant(-1));
    if (programmes_.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Aucun programme enregistré pour l'instant. Créez-en un depuis "
                                                "l'onglet « Programmes »."),
                                 sheet->content());
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 16, 0, 16);
        sheet->contentLayout()->addWidget(empty);
    }
    // The answer is a position in this list, so the copy keeps it meaning the same programme after
    // the wait.
    const QList<SavedPlaylist> programmes = programmes_;
    for (int i = 0; i < programmes.size(); ++i) {
        const SavedPlaylist& programme = programmes.at(i);
        ListRow* row = sheet->addOption(QString(), programmeName(programme),
                                        QString::number(programme.items().size()) + QStringLiteral(" élément(s)"),
                                        QVariant(i));
        row->setLeadingWidget(new IconBadge(QStringLiteral("playlist_play"), colorFor(programme.localId()), 36));
    }
    const std::optional<QVariant> answer = co_await sheet->awaitResult();
    sheet->deleteLater();
    // The index is checked again because a template with fewer zones may have been selected during
    // the wait.
    if (!self || !answer || index >= zones_.size())
        co_return;
    const int chosen = answer->toInt();
    ZoneChoice choice;
    // An answer of 2 picks the third programme; -1 fails the range test and leaves the choice
    // empty.
    if (chosen >= 0 && chosen < programmes.size())
        choice.programme = programmes.at(chosen);
    zones_[index] = choice.programme;
    refresh();
}

// Sends the current layout through SendChain, which calls back to build the payload, to record it
// and to report the start. The page closes only after a successful send; otherwise it stays open
// with its layout intact.
QCoro::Task<void> ZoneEditorScreen::send()
{
    // Refuses a second send once the chain has reported its start, and a send before the
    // programmes are loaded.
    if (sending_ || loading_)
        co_return;
    QPointer<ZoneEditorScreen> self(this);
    const Device device = device_;
    // Zones and template id are copied together, so the payload describes one consistent layout
    // even if the operator edits the page during the send.
    const QList<std::optional<SavedPlaylist>> zones = zones_;
    const QString templateId = template_.id;

    SendChainOptions options;
    options.progressTitle = QStringLiteral("Envoi à « ") + DeviceTile::shownName(device) + QStringLiteral(" »…");
    options.roundGuard = false;
    options.offerRetry = false;
    SendChain::BuildPayload build = [zones, templateId] {
        return SendPayload::of(ManifestBuilder::buildZones(zones, templateId));
    };
    // The layout is not stored: nothing to record.
    SendChain::Record record = [](SendPayload) -> QCoro::Task<void> { co_return; };
    // sending_ is set when the chain calls this, not at the click, and the page may be gone by
    // then.
    SendChain::Started started = [self] {
        if (self) {
            self->sending_ = true;
            self->refresh();
        }
    };
    const SendOutcome outcome = co_await SendChain::run(this, *api_, device, options, build, record, started);
    if (!self)
        co_return;
    // Cleared whatever the outcome, so the button can be used again if the page stays.
    sending_ = false;
    refresh();
    if (outcome == SendOutcome::Sent) {
        SnackBar::show(this, QStringLiteral("Écran divisé envoyé à « ") + DeviceTile::shownName(device) + QStringLiteral(" »."));
        // The page may be shown outside a PageStack, in which case it simply stays open.
        if (PageStack* stack = PageStack::of(this); stack && stack->contains(this))
            stack->popPage(this);
    }
}
