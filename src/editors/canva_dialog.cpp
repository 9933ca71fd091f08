/*
 * Lets the user link a Canva account, pick one of its designs and set how screens show it, then
 * returns the result as a playlist item. A linking machine holds the phase, the message and the
 * busy state; its changed signal leads to refresh(), which picks the visible page and updates the
 * widgets. init() checks the stored account when the dialog opens, loadDesigns() fills the grid
 * page by page, and the options panel edits settings_ directly. Code that resumes after a wait
 * first checks that the dialog still exists, and save() builds the item from settings_.
 */
#include "editors/canva_dialog.h"

#include "editors/item_editor_dialog.h"

#include "platform/secure_store.h"
#include "services/canva_api.h"
#include "ui/accessible_interfaces.h"
#include "ui/busy_button.h"
#include "ui/choice_chip.h"
#include "ui/circular_progress.h"
#include "ui/dialogs.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/switch_row.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "utils/app_clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Upper bounds for the dialog, used both as its maximum size and when it is fitted to the parent
// window.
constexpr int kMaxWidth = 780;
constexpr int kMaxHeight = 820;
constexpr int kGap = 10;

// The small square in Canva's colours at the head of the dialog.
class CanvaBadge : public QWidget {
public:
    explicit CanvaBadge(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x00, 0xC4, 0xCC));
        gradient.setColorAt(1, QColor(0x7D, 0x2A, 0xE8));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(path, gradient);
        // The 7 pixel inset on each side leaves a 22 pixel icon in the 36 pixel square.
        MaterialIcons::paint(&painter, rect().adjusted(7, 7, -7, -7), QStringLiteral("palette"), Qt::white);
    }
};

// One design of the list: its thumbnail, title and pages line; a tap
// chooses it.
class DesignCard : public QAbstractButton {
public:
    // The card shows a placeholder icon at once and swaps in the thumbnail when the download
    // succeeds. Without a network manager, or with an address that is neither http nor https, the
    // placeholder stays. The chosen state is fixed here, so choose() rebuilds the grid to move the
    // highlight.
    DesignCard(const CanvaDesign& design, bool chosen, QNetworkAccessManager* network, QWidget* parent)
        : QAbstractButton(parent), chosen_(chosen)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(design.title);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
        picture_ = new QLabel(this);
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setMinimumHeight(40);
        // The label ignores its pixmap's width; otherwise a scaled picture would feed its own size
        // back into the layout and keep the card from shrinking.
        picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        picture_->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 6px;"));
        picture_->setPixmap(MaterialIcons::pixmap(QStringLiteral("image"), QColor(0x9E, 0x9E, 0x9E), 36));
        layout->addWidget(picture_, 1);
        auto* title = new ElidedLabel(design.title, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        layout->addWidget(textLabel(CanvaDialog::designLine(design), TextRole::Muted, this));
        // Clicks pass through the labels to the button beneath them. This has to come after the
        // children are created, since a child added later would swallow its clicks.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);

        const QUrl address(design.thumbnail);
        if (network && address.isValid() && (address.scheme() == QLatin1String("https")
                                              || address.scheme() == QLatin1String("http"))) {
            QNetworkRequest request(address);
            // Redirects may go from http to https but not back from https to http.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            request.setTransferTimeout(30000);
            QNetworkReply* reply = network->get(request);
            // The card owns its reply, so a card deleted by a grid rebuild takes an unfinished
            // download with it.
            reply->setParent(this);
            connect(reply, &QNetworkReply::finished, this, [this, reply] {
                reply->deleteLater();
                // A failed or timed out download leaves the placeholder in place.
                if (reply->error() != QNetworkReply::NoError)
                    return;
                QImage image;
                // Data that does not decode leaves image_ null, and placePicture() then returns
                // without touching the placeholder.
                if (image.loadFromData(reply->readAll()))
                    image_ = image;
                placePicture();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme& s = Theme::scheme();
        const qreal border = chosen_ ? 3 : 1;
        painter.setPen(QPen(chosen_ ? QColor(0x0D, 0x47, 0xA1) : QColor(0xE0, 0xE0, 0xE0), border));
        painter.setBrush(s.surface);
        // The outline is inset by half the pen width so that the stroke stays inside the widget.
        // For a chosen card that is 1.5 pixels for a 3 pixel pen.
        painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 10, 10);
        if (hasFocus()) {
            painter.setPen(QPen(s.primary, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        placePicture();
    }

private:
    // Runs after the download and after each resize, because either may come first. It scales from
    // the full image kept in image_, not from the pixmap on screen, so repeated resizes do not
    // degrade the picture.
    void placePicture()
    {
        // Nothing is drawn until there is an image and the label has a usable size, which it lacks
        // before the first layout.
        if (image_.isNull() || picture_->width() < 2 || picture_->height() < 2)
            return;
        picture_->setPixmap(QPixmap::fromImage(
            image_.scaled(picture_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }

    bool chosen_;
    QLabel* picture_;
    QImage image_;
};

// A line with a bold heading above a row of chips.
QWidget* chipSection(const QString& heading, QWidget* parent, FlowLayout** chips)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(textLabel(heading, TextRole::Semibold, box));
    // The row is the widget that addChip() later finds through the layout and uses as the parent
    // of the chips.
    auto* row = new QWidget(box);
    *chips = new FlowLayout(row);
    layout->addWidget(row);
    return box;
}

// The layout must already sit on a widget, since the chip takes that widget as its parent. The
// chip is also the context of the connection, so the handler goes away together with it.
ChoiceChip* addChip(FlowLayout* chips, const QString& label, bool selected, std::function<void()> onClick)
{
    auto* chip = new ChoiceChip(label, QString(), chips->parentWidget());
    chip->setSelected(selected);
    QObject::connect(chip, &QPushButton::clicked, chip, std::move(onClick));
    chips->addWidget(chip);
    return chip;
}

// Forgets the stored account; a store that fails keeps it until the next write.
QCoro::Task<void> forgetStoredAccount()
{
    // forgetAccount() and loadDesigns() start this task without awaiting it, so an exception let
    // through here would have no caller to handle it.
    try {
        co_await CanvaApi::save(std::nullopt);
    } catch (const std::exception&) {
    }
}

// The scroll area takes ownership of the content, which is why the content can be created without
// a parent. It is resized to the viewport's width, and there is no horizontal bar.
QWidget* scrolling(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    return area;
}

}  // namespace

// ---- opening -------------------------------------------------------------------

QCoro::Task<std::optional<PlaylistItem>> CanvaDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    // The result is read from the dialog itself. save() is what fills result_, so a cancelled
    // dialog yields no item.
    return awaitResult(new CanvaDialog(std::move(initial), context),
                       [](CanvaDialog* dialog) { return dialog->result(); });
}

// Reads no member of the dialog, so the constructor can call it in its initialiser list before any
// widget exists.
LinkingOptions CanvaDialog::linkingOptions()
{
    LinkingOptions options;
    options.codeStep = false;
    options.browserFailure = LinkingOptions::BrowserFailure::KeepPending;
    options.dropAtServiceOnEnd = false;
    options.cancelKeepsMessage = true;
    options.pollAtOnceOnResume = true;
    options.disconnectUsesBusy = false;
    options.forgetWithoutAnswer = true;
    options.deniedText = QStringLiteral("Accès non accordé dans Canva.");
    return options;
}

// The parameter is moved into initial_, so settings_ has to be read from the member and not from
// the parameter. Members are initialised in declaration order, hence initial_ must be declared
// before settings_. The body builds one page per group of linking phases, wires the machine and
// only then starts the first check.
CanvaDialog::CanvaDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : QDialog(parent),
      initial_(std::move(initial)),
      settings_(CanvaItemSettings::read(initial_)),
      machine_(new CanvaLinkingMachine(linkingOptions(), this)),
      thumbnails_(new QNetworkAccessManager(this))
{
    setObjectName(QStringLiteral("canvaDialog"));
    const bool editing = initial_.has_value();
    setWindowTitle(editing ? QStringLiteral("Modifier le design Canva") : QStringLiteral("Design Canva"));
    setModal(true);
    setMaximumSize(kMaxWidth, kMaxHeight);
    if (parent) {
        // Fits the dialog into the parent's window with 32 pixels to spare, within fixed limits. A
        // window of 1000 by 700 leaves 968 by 668 and gives a dialog of 780 by 668; a window 300
        // wide still gives a width of 320.
        const QSize room = parent->window()->size() - QSize(32, 32);
        resize(std::clamp(room.width(), 320, kMaxWidth), std::clamp(room.height(), 360, kMaxHeight));
    } else {
        resize(kMaxWidth, kMaxHeight);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new CanvaBadge(this));
    auto* title = new QLabel(windowTitle(), this);
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    layout->addLayout(header);

    // Starts out empty; refresh() fills it from the machine's message and hides it when there is
    // none.
    error_ = textLabel(QString(), TextRole::Body, this);
    error_->setObjectName(QStringLiteral("errorBox"));
    exposeAsAlert(error_);
    error_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                              .arg(Theme::scheme().errorContainer.name(), Theme::scheme().onErrorContainer.name()));
    layout->addWidget(error_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    // Loading.
    loadingPage_ = new QWidget(body_);
    {
        auto* l = new QVBoxLayout(loadingPage_);
        l->addWidget(new CircularProgress(40, 4, loadingPage_), 0, Qt::AlignCenter);
    }
    body_->addWidget(loadingPage_);

    // Not linked.
    {
        auto* content = new QWidget;
        auto* l = new QVBoxLayout(content);
        l->setContentsMargins(0, 0, 8, 0);
        l->setSpacing(12);
        l->addWidget(textLabel(QStringLiteral("Affichez vos designs Canva sur vos écrans. Quand vous les modifiez "
                                              "dans Canva, les écrans se mettent à jour tout seuls (vérification "
                                              "toutes les heures)."),
                               TextRole::Body, content));
        connect_ = new BusyButton(QStringLiteral("Connecter mon compte Canva"), QStringLiteral("link"),
                                  MaterialButton::Kind::Filled, content);
        l->addWidget(connect_, 0, Qt::AlignLeft);
        QLabel* info = textLabel(
            QStringLiteral("Une seule fois sur cet appareil : le navigateur s’ouvre sur Canva, vous vous connectez à "
                           "votre compte Canva et vous autorisez « Vorlane Tamblorin » à voir la liste de vos designs "
                           "et à les exporter. Votre mot de passe Canva n’est jamais saisi dans l’appli. Vous pouvez "
                           "retirer l’accès à tout moment."),
            TextRole::Small, content);
        info->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 10px;")
                                .arg(Theme::scheme().surfaceContainerHigh.name()));
        l->addWidget(info);
        // Holds the chosen design's title and the options panel while no account is linked, so the
        // settings of an existing item can be changed without one.
        existing_ = new QWidget(content);
        auto* e = new QVBoxLayout(existing_);
        e->setContentsMargins(0, 8, 0, 0);
        e->setSpacing(8);
        existingTitle_ = textLabel(QString(), TextRole::Bold, existing_);
        e->addWidget(existingTitle_);
        e->addWidget(textLabel(QStringLiteral("Connectez le compte Canva pour en choisir un autre ; les réglages "
                                              "ci-dessous restent modifiables."),
                               TextRole::Body, existing_));
        existingOptions_ = new QVBoxLayout;
        existingOptions_->setContentsMargins(0, 0, 0, 0);
        e->addLayout(existingOptions_);
        l->addWidget(existing_);
        l->addStretch(1);
        // The stack holds the scroll area, not the content, so this pointer is the one refresh()
        // has to select.
        disconnectedPage_ = scrolling(content, body_);
        body_->addWidget(disconnectedPage_);
        connect(connect_, &QPushButton::clicked, this, [this] { machine_->connectLink(); });
    }

    // Waiting for the authorisation.
    {
        waitingPage_ = new QWidget(body_);
        auto* l = new QVBoxLayout(waitingPage_);
        l->setSpacing(12);
        l->addStretch(1);
        l->addWidget(new CircularProgress(40, 4, waitingPage_), 0, Qt::AlignHCenter);
        QLabel* waiting = textLabel(QStringLiteral("En attente de votre accord sur la page de Canva…"),
                                    TextRole::Bold, waitingPage_);
        waiting->setAlignment(Qt::AlignHCenter);
        l->addWidget(waiting);
        QLabel* how = textLabel(QStringLiteral("Dans le navigateur : connectez-vous à Canva, puis « Autoriser ». "
                                               "Revenez ensuite ici."),
                                TextRole::Body, waitingPage_);
        how->setAlignment(Qt::AlignHCenter);
        l->addWidget(how);
        auto* check = new MaterialButton(QStringLiteral("J’ai autorisé : vérifier"), MaterialButton::Kind::Outlined,
                                         waitingPage_);
        auto* abandon = new MaterialButton(QStringLiteral("Abandonner"), MaterialButton::Kind::Text, waitingPage_);
        l->addWidget(check, 0, Qt::AlignHCenter);
        l->addWidget(abandon, 0, Qt::AlignHCenter);
        l->addStretch(1);
        body_->addWidget(waitingPage_);
        // Lets the user ask for a check by hand after granting access in the browser.
        connect(check, &QPushButton::clicked, this, [this] { machine_->checkPending(); });
        connect(abandon, &QPushButton::clicked, this, [this] { machine_->cancelWaiting(); });
    }

    // Linked: the account, the search and the designs.
    {
        connectedPage_ = new QWidget(body_);
        auto* l = new QVBoxLayout(connectedPage_);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        auto* banner = new QFrame(connectedPage_);
        banner->setObjectName(QStringLiteral("canvaBanner"));
        banner->setStyleSheet(QStringLiteral("#canvaBanner { background: #E8F5E9; border-radius: 8px; }"));
        auto* b = new QHBoxLayout(banner);
        b->setContentsMargins(12, 6, 6, 6);
        b->addWidget(iconLabel(QStringLiteral("check_circle"), 22, QColor(0x38, 0x8E, 0x3C), banner));
        banner_ = textLabel(QString(), TextRole::Body, banner);
        b->addWidget(banner_, 1);
        auto* disconnect =
            new MaterialButton(QStringLiteral("Déconnecter"), MaterialButton::Kind::Text, banner);
        b->addWidget(disconnect);
        l->addWidget(banner);
        connect(disconnect, &QPushButton::clicked, this, [this] { disconnectAccount(); });

        auto* searchRow = new QHBoxLayout;
        search_ = new QLineEdit(connectedPage_);
        search_->setObjectName(QStringLiteral("designSearch"));
        search_->setPlaceholderText(QStringLiteral("Rechercher dans mes designs…"));
        search_->setAccessibleName(QStringLiteral("Rechercher dans mes designs…"));
        search_->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition)
            ->setText(QStringLiteral("Rechercher"));
        searchRow->addWidget(search_, 1);
        auto* refreshButton = new IconButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), connectedPage_);
        searchRow->addWidget(refreshButton);
        l->addLayout(searchRow);
        // The search runs on Return, not on each keystroke, and starts again from the first page.
        // The refresh button does the same with whatever text is in the field.
        connect(search_, &QLineEdit::returnPressed, this, [this] { loadDesigns(false); });
        connect(refreshButton, &QToolButton::clicked, this, [this] { loadDesigns(false); });

        auto* content = new QWidget;
        auto* c = new QVBoxLayout(content);
        c->setContentsMargins(0, 0, 8, 0);
        c->setSpacing(10);
        empty_ = textLabel(QStringLiteral("Aucun design trouvé."), TextRole::Muted, content);
        c->addWidget(empty_);
        grid_ = new QWidget(content);
        gridLayout_ = new QGridLayout(grid_);
        gridLayout_->setContentsMargins(0, 0, 0, 0);
        gridLayout_->setSpacing(kGap);
        c->addWidget(grid_);
        listProgress_ = new CircularProgress(32, 3, content);
        c->addWidget(listProgress_, 0, Qt::AlignHCenter);
        more_ = new MaterialButton(QStringLiteral("Afficher plus"), MaterialButton::Kind::Text, content);
        c->addWidget(more_, 0, Qt::AlignHCenter);
        connect(more_, &QPushButton::clicked, this, [this] { loadDesigns(true); });
        // Sits below the grid in the same scroll area and takes over the options panel while an
        // account is linked.
        chosen_ = new QWidget(content);
        auto* ch = new QVBoxLayout(chosen_);
        ch->setContentsMargins(0, 0, 0, 0);
        ch->setSpacing(8);
        auto* divider = new QFrame(chosen_);
        divider->setFrameShape(QFrame::HLine);
        divider->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().outlineVariant.name()));
        ch->addWidget(divider);
        chosenTitle_ = textLabel(QString(), TextRole::Bold, chosen_);
        ch->addWidget(chosenTitle_);
        chosenOptions_ = new QVBoxLayout;
        chosenOptions_->setContentsMargins(0, 0, 0, 0);
        ch->addLayout(chosenOptions_);
        c->addWidget(chosen_);
        c->addStretch(1);
        auto* area = new QScrollArea(connectedPage_);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(content);
        list_ = area;
        // The filter sits on the viewport because its width is what the cards share, and that
        // width also changes when the vertical scroll bar appears. list_ must be set before this,
        // since eventFilter() reads it.
        list_->viewport()->installEventFilter(this);
        l->addWidget(area, 1);
        body_->addWidget(connectedPage_);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, this);
    save_ = new MaterialButton(editing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter au programme"),
                               MaterialButton::Kind::Filled, this);
    save_->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    // Rejecting leaves result_ empty.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });

    // The machine reports a newly linked account here; an account stored earlier goes through
    // init() instead.
    machine_->setOnLinked([this](CanvaConnection account) { onLinked(std::move(account)); });
    connect(machine_, &LinkingMachine::changed, this, [this] { refresh(); });
    // Once the dialog is closed the machine is disposed, and the coroutines below stop at their
    // isDisposed() checks even if the dialog object still exists.
    connect(this, &QDialog::finished, machine_, [this] { machine_->dispose(); });

    // The order matters: the panel must exist before refresh() can compare its place with the
    // current phase. init() comes last because it begins running at once and may reach the widgets
    // and the machine.
    rebuildOptions();
    refresh();
    init();
}

CanvaDialog::~CanvaDialog()
{
    // Covers a dialog destroyed without having finished; after a normal close this is a second
    // call. The machine is a child of the dialog and is still alive at this point.
    machine_->dispose();
}

QPushButton* CanvaDialog::saveButton() const
{
    return save_;
}

// One column for each full 220 pixels, but at least 2 and at most 4. A width of 400 gives 1 and is
// raised to 2, 780 gives 3, and 1200 gives 5 and is cut to 4.
int CanvaDialog::columnsFor(int width)
{
    return std::clamp(width / 220, 2, 4);
}

QString CanvaDialog::designLine(const CanvaDesign& design)
{
    // A page count of zero or less also reads as one page.
    QString line = design.pages > 1 ? QString::number(design.pages) + QStringLiteral(" pages") : QStringLiteral("1 page");
    // updatedAt is in seconds, and zero or less means there is no date to show. A design with 3
    // pages changed on 5 March local time gives "3 pages · modifié le 05/03".
    if (design.updatedAt > 0) {
        const QDateTime changed = QDateTime::fromSecsSinceEpoch(design.updatedAt).toLocalTime();
        line += QStringLiteral(" · modifié le ") + changed.toString(QStringLiteral("dd/MM"));
    }
    return line;
}

// ---- linking ---------------------------------------------------------------------

QCoro::Task<void> CanvaDialog::init()
{
    // The dialog may be deleted while this coroutine waits, so self is tested after each wait
    // before a member is touched. It is tested first because machine_ is itself read through the
    // dialog.
    QPointer<CanvaDialog> self(this);
    std::optional<CanvaConnection> saved = co_await CanvaApi::saved();
    if (!self || machine_->isDisposed())
        co_return;
    // With no stored account there is nothing to ask the service about, and the machine decides
    // whether an earlier linking attempt goes on.
    if (!saved) {
        co_await machine_->resume();
        co_return;
    }
    const CanvaConnection stored = *saved;
    const CanvaResult result = co_await machine_->api().status(stored);
    if (!self || machine_->isDisposed())
        co_return;
    if (result.status() == 200 && result.text("state") == QStringLiteral("connected")) {
        // The name reported by the service replaces the stored one; when the reply has none, the
        // stored name is kept.
        const CanvaConnection account = stored.withName(result.text("name").value_or(stored.name));
        try {
            co_await CanvaApi::save(account);
        } catch (const SecureStoreError&) {
            // The stored record keeps its old name.
        }
        if (!self || machine_->isDisposed())
            co_return;
        // linked_ is set before the phase changes, because the refresh that follows reads it for
        // the banner and the save button. loadDesigns() would also return at once without it.
        linked_ = account;
        machine_->setMessage(std::nullopt);
        machine_->setPhase(LinkingPhase::Linked);
        co_await loadDesigns(false);
        co_return;
    }
    if (CanvaApi::isGone(result)) {
        // The revocation may be given as the state or as the error of the reply. It alone gets an
        // explanation; other cases of a lost account lead to the connect page without a message.
        const bool revoked = result.text("state") == QStringLiteral("revoked") || result.error() == QLatin1String("revoked");
        co_await forgetStoredAccount();
        if (!self || machine_->isDisposed())
            co_return;
        machine_->setMessage(revoked ? std::optional<QString>(QStringLiteral(
                                           "L’accès à Canva a été retiré : connectez de nouveau votre compte."))
                                     : std::nullopt);
        machine_->setPhase(LinkingPhase::Idle);
        co_return;
    }
    // The service could not say: the stored account is taken as linked.
    linked_ = stored;
    // The design list is not fetched on this path, and doing so would clear the message set here.
    // The user can start it with the refresh button or a search.
    machine_->setMessage(CanvaApi::message(result));
    machine_->setPhase(LinkingPhase::Linked);
}

// linked_ must be filled before both calls: refresh() takes the account name from it, and
// loadDesigns() does nothing without it.
void CanvaDialog::onLinked(CanvaConnection account)
{
    linked_ = std::move(account);
    refresh();
    loadDesigns(false);
}

QCoro::Task<void> CanvaDialog::disconnectAccount()
{
    // The account is dereferenced below, so the call ends here when none is linked.
    if (!linked_)
        co_return;
    QPointer<CanvaDialog> self(this);
    const QString text = QStringLiteral("Les écrans garderont la dernière version des designs déjà envoyés, mais ne "
                                        "seront plus mis à jour. Vous pourrez relier de nouveau votre compte à tout "
                                        "moment.");
    const auto outcome = co_await machine_->disconnectLink(this, QStringLiteral("Déconnecter Canva ?"), text, *linked_);
    // The account is dropped only on the Forget outcome; any other outcome leaves the dialog as it
    // was.
    if (!self || outcome != CanvaLinkingMachine::DisconnectOutcome::Forget)
        co_return;
    forgetAccount();
}

// The account and its list are cleared before the phase changes, so the refresh that follows does
// not draw them. settings_ is left alone: the chosen design and its options survive and move to
// the connect page.
void CanvaDialog::forgetAccount()
{
    linked_.reset();
    designs_.clear();
    continuation_.clear();
    forgetStoredAccount();
    machine_->setPhase(LinkingPhase::Idle);
    rebuildGrid();
    rebuildOptions();
}

// ---- designs -----------------------------------------------------------------------

QCoro::Task<void> CanvaDialog::loadDesigns(bool more)
{
    // A request made while another is under way is dropped, not queued. Return pressed during a
    // load therefore has no effect.
    if (!linked_ || loading_ || machine_->isDisposed())
        co_return;
    // Set before the message is cleared, so a refresh caused by that already shows the progress
    // ring and hides the button for more.
    loading_ = true;
    machine_->setMessage(std::nullopt);
    const CanvaConnection account = *linked_;
    // An empty position asks for the first page; loading more continues from where the last
    // successful page ended.
    const QString from = more ? continuation_ : QString();
    const QString query = search_->text();
    QPointer<CanvaDialog> self(this);
    const CanvaResult result = co_await machine_->api().designs(account, from, query);
    if (!self || machine_->isDisposed())
        co_return;
    if (result.status() == 200) {
        // A reply without items passes an empty JSON value to the parser.
        const auto it = result.data().find("items");
        const QList<CanvaDesign> page =
            CanvaDesign::listFromJson(it != result.data().end() ? *it : nlohmann::ordered_json());
        // Cleared before the redraw, because refresh() uses it to choose between the progress
        // ring, the empty text and the button for more.
        loading_ = false;
        if (more)
            designs_.append(page);
        else
            designs_ = page;
        // An empty continuation means there are no further pages, and refresh() then hides the
        // button for more.
        continuation_ = result.text("continuation").value_or(QString());
        rebuildGrid();
        refresh();
        co_return;
    }
    // A failure leaves continuation_ as it was, so pressing the button for more asks for the same
    // page again. Three errors mean that the account itself is no longer valid, and only those
    // unlink it.
    const QString error = result.error();
    const bool gone = error == QLatin1String("revoked") || error == QLatin1String("not_connected")
                      || error == QLatin1String("unknown_connection");
    loading_ = false;
    if (gone) {
        linked_.reset();
        forgetStoredAccount();
        machine_->setPhase(LinkingPhase::Idle);
        rebuildOptions();
    }
    machine_->setMessage(CanvaApi::message(result));
}

bool CanvaDialog::hasUnsavedChanges() const
{
    // A stored result means the dialog is closing through save(), so there is nothing left to warn
    // about. A hidden dialog does not count either.
    return touched_ && isVisible() && !result_;
}

QString CanvaDialog::unsavedChangesText() const
{
    return ItemEditorDialog::unsavedChangesTextOf(windowTitle());
}

// The grid is rebuilt because each card receives its highlight when it is created, and the panel
// because its page count, format and title come from the design now chosen.
void CanvaDialog::choose(const CanvaDesign& design)
{
    touched_ = true;
    settings_.choose(design);
    rebuildGrid();
    rebuildOptions();
    refresh();
}

void CanvaDialog::save()
{
    // Checked again because the button's state is only as recent as the last refresh() or
    // rebuildOptions().
    if (!settings_.canSave(linked_.has_value()))
        return;
    const std::optional<QString> linkedId = linked_ ? std::optional<QString>(linked_->id) : std::nullopt;
    // The result must be in place before accept(), which ends the dialog and lets the waiting
    // caller read it.
    result_ = settings_.toItem(initial_, linkedId, AppClock::now().toMSecsSinceEpoch());
    accept();
}

// ---- drawing ---------------------------------------------------------------------

bool CanvaDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The work is queued so that the grid is not changed inside the resize event that is still
    // being handled. The event itself is passed on.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        // Cards follow the list's width; the grid is redrawn after the resize.
        QMetaObject::invokeMethod(this, [this] {
            // Only a new column count needs new cards. Otherwise the heights are adjusted in
            // place, which spares the thumbnail download that each new card starts. Going from 640
            // to 700 pixels changes 2 columns to 3 and rebuilds; going from 700 to 750 does not.
            if (columnsFor(list_->viewport()->width()) != columns_) {
                rebuildGrid();
                return;
            }
            const int height = cardHeight();
            for (QAbstractButton* card : grid_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
                card->setFixedHeight(height);
        }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the widgets in line with the machine, settings_ and the list state. It does not redraw
// the cards, so code that changes the designs or the choice calls rebuildGrid() as well.
void CanvaDialog::refresh()
{
    const LinkingPhase phase = machine_->phase();
    switch (phase) {
    case LinkingPhase::Loading: body_->setCurrentWidget(loadingPage_); break;
    case LinkingPhase::Idle:
    case LinkingPhase::Confirm:
        body_->setCurrentWidget(disconnectedPage_);
        break;
    case LinkingPhase::Waiting: body_->setCurrentWidget(waitingPage_); break;
    case LinkingPhase::Linked: body_->setCurrentWidget(connectedPage_); break;
    }
    const std::optional<QString>& message = machine_->message();
    error_->setText(message.value_or(QString()));
    // An empty message is treated like none, so no blank coloured box appears.
    error_->setVisible(message.has_value() && !message->isEmpty());
    connect_->setBusy(machine_->isBusy());

    existing_->setVisible(settings_.design.has_value());
    existingTitle_->setText(QStringLiteral("Design de cet élément : ") + settings_.title);
    // Without an account the old text stays, which does not matter for the display because the
    // banner is on the linked page.
    if (linked_) {
        banner_->setText(linked_->name.isEmpty() ? QStringLiteral("Compte Canva connecté")
                                                 : QStringLiteral("Connecté : compte Canva « ") + linked_->name
                                                       + QStringLiteral(" »"));
    }
    // An empty list is reported only when no load is running, since it may still be about to fill.
    empty_->setVisible(designs_.isEmpty() && !loading_);
    listProgress_->setVisible(loading_);
    more_->setVisible(!loading_ && !continuation_.isEmpty());
    chosen_->setVisible(settings_.design.has_value());
    chosenTitle_->setText(QStringLiteral("Design choisi : ") + settings_.title);

    // The panel lives under the list when linked, under the design's line otherwise.
    QVBoxLayout* host = phase == LinkingPhase::Linked ? chosenOptions_ : existingOptions_;
    // The panel is rebuilt when the phase has moved its place to the other page. rebuildOptions()
    // does not call refresh(), so this cannot loop.
    if (options_ && options_->parentWidget() != host->parentWidget())
        rebuildOptions();
    save_->setEnabled(settings_.canSave(linked_.has_value()));
}

// Discards the cards and creates new ones from designs_, with the columns that fit the present
// width.
void CanvaDialog::rebuildGrid()
{
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The click that leads here may come from one of these cards, so it must outlive its
            // own handler. It is hidden at once and deleted later by the event loop; the layout
            // item belongs to the caller after takeAt() and is deleted directly.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Remembered so that eventFilter() can tell whether a resize changes the number of columns.
    columns_ = columnsFor(list_->viewport()->width());
    const int height = cardHeight();
    for (int i = 0; i < designs_.size(); ++i) {
        // The click handler keeps its own copy, because designs_ may be replaced while the card is
        // on screen.
        const CanvaDesign design = designs_.at(i);
        auto* card = new DesignCard(design, settings_.design == design.id, thumbnails_, grid_);
        card->setFixedHeight(height);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(card, &QAbstractButton::clicked, this, [this, design] { choose(design); });
        // Fills row by row: with 3 columns, the card at index 4 goes to row 1, column 1.
        gridLayout_->addWidget(card, i / columns_, i % columns_);
    }
    // Goes through all 4 possible columns, so that those used by a wider grid lose their stretch
    // and stop taking space.
    for (int c = 0; c < 4; ++c)
        gridLayout_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

int CanvaDialog::cardHeight() const
{
    // The 8 pixels are the right margin of the scrolled content. The floor of 200 keeps the height
    // positive before the list has a real width.
    const int width = std::max(list_->viewport()->width() - 8, 200);
    const int columns = columnsFor(list_->viewport()->width());
    // Takes the width of one card after the gaps and makes the height slightly smaller. A viewport
    // of 780 gives 772 usable pixels and 3 columns: 752 / 3 is 250, and 250 / 1.05 is cut to 238.
    return int((width - (columns - 1) * kGap) / columns / 1.05);
}

// Replaces the whole panel instead of updating it, because one choice can add or remove sections.
// The panel goes to the page that belongs to the current phase.
void CanvaDialog::rebuildOptions()
{
    if (options_) {
        options_->hide();
        // Deleted later, since the rebuild may be reached while a signal from a widget in the old
        // panel is still being handled.
        options_->deleteLater();
    }
    QVBoxLayout* host = machine_->phase() == LinkingPhase::Linked ? chosenOptions_ : existingOptions_;
    QWidget* parent = host == chosenOptions_ ? chosen_ : existing_;
    options_ = buildOptions(parent);
    host->addWidget(options_);
    options_->show();
    // A changed option can change whether saving is allowed, and refresh() does not run after a
    // rebuild.
    if (save_)
        save_->setEnabled(settings_.canSave(linked_.has_value()));
}

QWidget* CanvaDialog::buildOptions(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("canvaOptions"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Every control changes the settings at once; the panel is then rebuilt
    // (after the click that changed it has been handled).
    const auto change = [this](std::function<void()> apply) {
        // Wraps a chip's action so that it also marks the dialog as touched and queues a rebuild.
        // The rebuild is tied to the dialog and is dropped if the dialog is destroyed first. The
        // text field and the two switches below do not use it.
        return [this, apply = std::move(apply)] {
            touched_ = true;
            apply();
            QMetaObject::invokeMethod(this, [this] { rebuildOptions(); }, Qt::QueuedConnection);
        };
    };

    FlowLayout* chips = nullptr;
    layout->addWidget(chipSection(QStringLiteral("Afficher en"), panel, &chips));
    // Selection is drawn from settings_, so a clicked chip gets its lasting state from the
    // rebuild.
    addChip(chips, QStringLiteral("Images (une par page)"), !settings_.isVideo(),
            change([this] { settings_.kind = QStringLiteral("images"); }));
    addChip(chips, QStringLiteral("Vidéo (MP4)"), settings_.isVideo(),
            change([this] { settings_.kind = QStringLiteral("video"); }));

    // A design with a single page has nothing to choose from, so the section is left out.
    if (settings_.pageCount > 1) {
        layout->addWidget(chipSection(QStringLiteral("Pages"), panel, &chips));
        // An unset page list stands for the whole design; once it is set, the chips for single
        // pages appear below.
        addChip(chips, QStringLiteral("Toutes (") + QString::number(settings_.pageCount) + QStringLiteral(")"),
                !settings_.pages.has_value(), change([this] { settings_.pages.reset(); }));
        addChip(chips, QStringLiteral("Choisir…"), settings_.pages.has_value(),
                change([this] { settings_.selectAllPages(); }));
        if (settings_.pages) {
            auto* row = new QWidget(panel);
            row->setObjectName(QStringLiteral("pageChips"));
            auto* pageChips = new FlowLayout(row);
            // At least 1 and at most 60 chips are drawn, whatever the page count: a design of 80
            // pages gets 60.
            const qint64 last = std::clamp<qint64>(settings_.pageCount, 1, 60);
            for (qint64 page = 1; page <= last; ++page) {
                addChip(pageChips, QString::number(page), settings_.pages->contains(page),
                        change([this, page] { settings_.togglePage(page); }));
            }
            layout->addWidget(row);
        }
    }

    if (settings_.isVideo()) {
        layout->addWidget(chipSection(QStringLiteral("Format de la vidéo"), panel, &chips));
        addChip(chips, QStringLiteral("Paysage"), settings_.orientation == QLatin1String("horizontal"),
                change([this] { settings_.orientation = QStringLiteral("horizontal"); }));
        addChip(chips, QStringLiteral("Portrait"), settings_.orientation == QLatin1String("vertical"),
                change([this] { settings_.orientation = QStringLiteral("vertical"); }));
        // Compares two yes or no values, portrait design and vertical output, and warns when they
        // differ. A portrait design set to "horizontal" gives true against false, so the warning
        // shows.
        if (settings_.portrait != (settings_.orientation == QLatin1String("vertical"))) {
            QLabel* warning = textLabel(QStringLiteral("Le format choisi n’est pas celui du design."), TextRole::Body,
                                        panel);
            applyTextRole(warning, TextRole::Body, QColor(0xEF, 0x6C, 0x00));
            layout->addWidget(warning);
        }
        layout->addWidget(textLabel(QStringLiteral("Durée d’affichage (secondes)"), TextRole::Small, panel));
        // The text is set before the signal is connected, so opening the panel does not mark the
        // dialog as touched.
        auto* duration = new QLineEdit(settings_.durationText, panel);
        duration->setObjectName(QStringLiteral("videoDuration"));
        duration->setAccessibleName(QStringLiteral("Durée d’affichage (secondes)"));
        duration->setFixedWidth(240);
        duration->setInputMethodHints(Qt::ImhDigitsOnly);
        // Typing stores the raw text without a rebuild, which would replace the field and take the
        // cursor away after each character.
        connect(duration, &QLineEdit::textChanged, this, [this](const QString& text) {
            touched_ = true;
            settings_.durationText = text;
        });
        layout->addWidget(duration);
        layout->addWidget(textLabel(QStringLiteral("La vidéo repart au début si elle est plus courte."),
                                    TextRole::Muted, panel));
    } else {
        layout->addWidget(chipSection(QStringLiteral("Durée par page"), panel, &chips));
        // A stored value outside these four, such as 20, leaves all the chips unselected and stays
        // in force until one is clicked.
        for (const int seconds : {5, 10, 15, 30}) {
            addChip(chips, QString::number(seconds) + QStringLiteral(" s"), settings_.perPage == seconds,
                    change([this, seconds] { settings_.perPage = seconds; }));
        }
        // The total is computed when the panel is built: 4 shown pages at 10 seconds give 40 s.
        // The rebuild after a chip click is what keeps it current.
        layout->addWidget(textLabel(QStringLiteral("Durée de l’élément : ")
                                        + QString::number(settings_.shownPages() * settings_.perPage)
                                        + QStringLiteral(" s"),
                                    TextRole::Body, panel));
    }

    auto* autoRow = new SwitchRow(QStringLiteral("Mise à jour automatique"),
                                  QStringLiteral("Vérifiée toutes les heures par les écrans."), panel);
    autoRow->setContentPadding(0);
    // Set before connecting, so that showing the stored value is not taken for a change by the
    // user.
    autoRow->setChecked(settings_.autoUpdate);
    connect(autoRow, &QAbstractButton::toggled, this, [this](bool on) {
        touched_ = true;
        settings_.autoUpdate = on;
    });
    layout->addWidget(autoRow);

    // Offered only for an item that already exists; a new one has no earlier version on the
    // screens to bring up to date.
    if (initial_) {
        auto* sync = new QCheckBox(QStringLiteral("Synchroniser maintenant"), panel);
        sync->setChecked(settings_.syncNow);
        // Nothing else in the panel depends on this value, so it is stored without a rebuild.
        connect(sync, &QCheckBox::toggled, this, [this](bool on) {
            touched_ = true;
            settings_.syncNow = on;
        });
        layout->addWidget(sync);
        QLabel* note = textLabel(QStringLiteral("Les écrans vérifient le design dès que le programme est envoyé."),
                                 TextRole::Muted, panel);
        note->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(note);
    }
    return panel;
}
