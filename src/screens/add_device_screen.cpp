#include "screens/add_device_screen.h"

#include "screens/qr_scan_screen.h"
#include "services/discovery_service.h"
#include "services/local_network_scanner.h"
#include "services/player_address.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/page_stack.h"
#include "ui/theme.h"
#include "ui/retire_widget.h"
#include "widgets/device_confirm_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using OnPick = std::function<void(std::optional<QString> id, QString name, QString ip, int port,
                                  std::optional<DiscoveredDevice> announced)>;

const QString kSearching = QStringLiteral("Recherche des écrans sur le réseau…");
const QString kDeepSearch = QStringLiteral("Recherche approfondie sur le réseau local…");
const QString kNothingFound = QStringLiteral("Aucun écran trouvé. Vérifiez que cet appareil et l'écran sont sur le même "
                                             "Wi-Fi, ou utilisez le QR code / la saisie manuelle.");

QLabel* iconLabel(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(MaterialIcons::pixmap(name, Theme::scheme().onSurfaceVariant, size, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    exposeAsDecoration(label);
    return label;
}

QLabel* greyText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

QLabel* errorText(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().error.name()));
    label->hide();
    exposeAsAlert(label);
    return label;
}

// Material's primary tabs: the labels on the surface, the chosen one in the
// primary colour over a 3 px line, a thin divider under the whole bar, tabs
// included (the bar spans the page in document mode; the tabs stop one line
// above its foot; the bar's own base line is not drawn).
QString tabsStyle()
{
    const ColorScheme& s = Theme::scheme();
    return QStringLiteral("QTabWidget::pane { border: none; }"
                          "QTabBar { background: %2; border-bottom: 1px solid %1; }"
                          "QTabBar::tab { background: %2; color: %3; border: none; border-bottom: 3px solid %2;"
                          " margin-bottom: 1px; padding: 12px 16px; font-weight: 600; }"
                          "QTabBar::tab:selected { color: %4; border-bottom: 3px solid %4; }"
                          "QTabBar::tab:hover { background: %5; border-bottom-color: %5; }"
                          "QTabBar::tab:selected:hover { border-bottom-color: %4; }"
                          "QTabBar::tab:focus { color: %4; }")
        .arg(s.outlineVariant.name(), s.surface.name(), s.onSurfaceVariant.name(), s.primary.name(),
             Theme::blend(s.surface, s.primary, 0.08).name());
}

// ---- "Recherche" ------------------------------------------------------------

class DiscoveryTab : public QWidget {
public:
    DiscoveryTab(std::shared_ptr<DeviceFinders> finders, const AddDeviceScreen* screen, OnPick onPick, QWidget* parent)
        : QWidget(parent), finders_(std::move(finders)), screen_(screen), onPick_(std::move(onPick))
    {
        setObjectName(QStringLiteral("searchTab"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 16);
        layout->setSpacing(0);

        progress_ = new QProgressBar(this);
        progress_->setRange(0, 0);
        progress_->setTextVisible(false);
        progress_->setFixedHeight(4);
        progress_->setAccessibleName(QStringLiteral("Recherche en cours"));
        QSizePolicy keep = progress_->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        progress_->setSizePolicy(keep);
        layout->addWidget(progress_);

        list_ = new QScrollArea(this);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setWidgetResizable(true);
        auto* rows = new QWidget(list_);
        rows_ = new QVBoxLayout(rows);
        rows_->setContentsMargins(0, 8, 0, 8);
        rows_->setSpacing(0);
        rows_->addStretch(1);
        list_->setWidget(rows);
        layout->addWidget(list_, 1);

        empty_ = new QWidget(this);
        auto* emptyLayout = new QVBoxLayout(empty_);
        emptyLayout->setContentsMargins(32, 0, 32, 0);
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(iconLabel(QStringLiteral("wifi_find"), 72, empty_));
        statusLabel_ = greyText(QString(), empty_);
        statusLabel_->setObjectName(QStringLiteral("status"));
        statusLabel_->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(statusLabel_);
        emptyLayout->addStretch(1);
        layout->addWidget(empty_, 1);

        restart_ = new MaterialButton(QStringLiteral("Relancer la recherche"), MaterialButton::Kind::Outlined, this);
        restart_->setIconName(QStringLiteral("refresh"));
        connect(restart_, &QPushButton::clicked, this, [this] { startSearch(); });
        layout->addSpacing(8);
        layout->addWidget(restart_, 0, Qt::AlignHCenter);

        connect(screen, &AddDeviceScreen::closed, this, [this] { cancel_.cancel(); });
        startSearch();
    }

    ~DiscoveryTab() override
    {
        // Whatever the cancelled runs still hand over is dropped.
        dying_ = true;
        cancel_.cancel();
    }

private:
    // Still on screen: neither deleted nor closed with its screen.
    static bool isLive(const QPointer<DiscoveryTab>& tab)
    {
        return tab && !tab->dying_ && tab->screen_ && !tab->screen_->isClosed();
    }

    QCoro::Task<void> startSearch()
    {
        if (searching_)
            co_return;
        searching_ = true;
        found_.clear();
        status_ = kSearching;
        refresh();

        // The finders stay alive for as long as their streams run.
        std::shared_ptr<DeviceFinders> finders = finders_;
        const CancelToken cancel = cancel_;
        QPointer<DiscoveryTab> self(this);
        co_await collect(finders->discover(cancel), self);
        if (!isLive(self))
            co_return;
        if (found_.isEmpty()) {
            status_ = kDeepSearch;
            refresh();
            co_await collect(finders->scan(cancel), self);
            if (!isLive(self))
                co_return;
        }
        searching_ = false;
        if (found_.isEmpty())
            status_ = kNothingFound;
        refresh();
    }

    // Takes the records of `stream` until it ends, or until the tab is gone
    // (dropping the stream then cancels the run). A failure ends it quietly.
    static QCoro::Task<void> collect(QCoro::AsyncGenerator<DiscoveredDevice> stream, QPointer<DiscoveryTab> self)
    {
        try {
            auto it = co_await stream.begin();
            while (it != stream.end()) {
                if (!isLive(self))
                    co_return;
                self->add(*it);
                co_await ++it;
            }
        } catch (...) {
        }
    }

    void add(const DiscoveredDevice& device)
    {
        for (const DiscoveredDevice& known : std::as_const(found_)) {
            if (known.id == device.id)
                return;
        }
        found_.append(device);
        refresh();
    }

    void refresh()
    {
        progress_->setVisible(searching_);
        restart_->setEnabled(!searching_);
        statusLabel_->setText(status_);
        empty_->setVisible(found_.isEmpty());
        list_->setVisible(!found_.isEmpty());
        // Rows are only ever added during a search, and all dropped at its start.
        while (rowWidgets_.size() > found_.size())
            retireWidget(rowWidgets_.takeLast());
        for (qsizetype i = rowWidgets_.size(); i < found_.size(); ++i) {
            const DiscoveredDevice device = found_[i];
            auto* row = new ListRow(QStringLiteral("tv"), device.name,
                                    device.host + QStringLiteral(":") + QString::number(device.port));
            row->setTrailingWidget(iconLabel(QStringLiteral("chevron_right"), 24, row));
            connect(row, &QAbstractButton::clicked, this, [this, device] {
                onPick_(device.id, device.name, device.host, device.port, device);
            });
            rows_->insertWidget(rows_->count() - 1, row);
            rowWidgets_ << row;
        }
    }

    std::shared_ptr<DeviceFinders> finders_;
    QPointer<const AddDeviceScreen> screen_;
    OnPick onPick_;
    QList<DiscoveredDevice> found_;
    bool searching_ = false;
    bool dying_ = false;
    CancelToken cancel_;  // cancelled when the screen closes
    QString status_ = kSearching;

    QProgressBar* progress_;
    QScrollArea* list_;
    QVBoxLayout* rows_;
    QList<QWidget*> rowWidgets_;
    QWidget* empty_;
    QLabel* statusLabel_;
    MaterialButton* restart_;
};

// ---- "QR code" ----------------------------------------------------------------

class QrTab : public QWidget {
public:
    QrTab(OnPick onPick, QWidget* parent) : QWidget(parent), onPick_(std::move(onPick))
    {
        setObjectName(QStringLiteral("qrTab"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 16, 32, 16);
        layout->setSpacing(16);
        layout->addStretch(1);
        layout->addWidget(iconLabel(QStringLiteral("qr_code_scanner"), 96, this));
        auto* text = new QLabel(
            QStringLiteral("Scannez le QR code affiché sur l'écran d'accueil de l'écran à ajouter."), this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        auto* scan = new MaterialButton(QStringLiteral("Scanner un QR code"), MaterialButton::Kind::Filled, this);
        scan->setIconName(QStringLiteral("qr_code_scanner"));
        connect(scan, &QPushButton::clicked, this, [this] { this->scan(); });
        layout->addWidget(scan, 0, Qt::AlignHCenter);
        cameraMessage_ = errorText(this);
        cameraMessage_->setObjectName(QStringLiteral("cameraMessage"));
        cameraMessage_->setWordWrap(true);
        cameraMessage_->setAlignment(Qt::AlignCenter);
        layout->addWidget(cameraMessage_);
        layout->addStretch(1);
    }

private:
    QCoro::Task<void> scan()
    {
        PageStack* stack = PageStack::of(this);
        if (!stack)
            co_return;
        QPointer<QrTab> self(this);
        const QVariant result = co_await stack->pushForResult(new QrScanScreen);
        if (!self)
            co_return;
        if (result.typeId() == qMetaTypeId<QrDeviceResult>()) {
            cameraMessage_->hide();
            const QrDeviceResult code = result.value<QrDeviceResult>();
            onPick_(code.id, code.name, code.ip, code.port, std::nullopt);
        } else if (result.typeId() == QMetaType::QString) {
            // No camera: the other two tabs still work.
            cameraMessage_->setText(result.toString()
                                    + QStringLiteral(" Utilisez la recherche réseau ou la saisie manuelle."));
            cameraMessage_->show();
        }
    }

    OnPick onPick_;
    QLabel* cameraMessage_;
};

// ---- "Manuel" -----------------------------------------------------------------

class ManualTab : public QScrollArea {
public:
    ManualTab(OnPick onPick, QWidget* parent) : QScrollArea(parent), onPick_(std::move(onPick))
    {
        setObjectName(QStringLiteral("manualTab"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        auto* form = new QWidget(this);
        auto* layout = new QVBoxLayout(form);
        layout->setContentsMargins(24, 16, 24, 16);
        layout->setSpacing(6);
        layout->addWidget(greyText(QStringLiteral("Si la recherche réseau et le QR code ne fonctionnent pas (routeur qui "
                                                  "bloque le mDNS, etc.), saisissez directement l'adresse de l'écran."),
                                   form));
        layout->addSpacing(10);

        name_ = addField(layout, form, QStringLiteral("Nom de l'écran"), QString(), QString(), nullptr);
        ip_ = addField(layout, form, QStringLiteral("Adresse IP"), QStringLiteral("192.168.1.42"), QString(), &ipError_);
        port_ = addField(layout, form, QStringLiteral("Port"), QStringLiteral("8090"), QStringLiteral("8090"),
                         &portError_);
        ip_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        port_->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(name_, &QLineEdit::returnPressed, ip_, [this] { ip_->setFocus(); });
        connect(ip_, &QLineEdit::returnPressed, port_, [this] { port_->setFocus(); });

        auto* next = new MaterialButton(QStringLiteral("Continuer"), MaterialButton::Kind::Filled, form);
        next->setIconName(QStringLiteral("check"));
        connect(next, &QPushButton::clicked, this, [this] { submit(); });
        layout->addSpacing(10);
        layout->addWidget(next);
        layout->addStretch(1);
        setWidget(form);
    }

    static QString validateIp(const QString& text)
    {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return QStringLiteral("L'adresse IP est requise");
        // Four groups of 1 to 3 digits, each at most 255; leading zeros are decimal.
        if (!normalizePlayerAddress(trimmed))
            return QStringLiteral("Adresse IP invalide (ex. 192.168.1.42)");
        return {};
    }

    static QString validatePort(const QString& text)
    {
        bool ok = false;
        const int port = text.trimmed().toInt(&ok);
        if (!ok || !isValidPlayerPort(port))
            return QStringLiteral("Port invalide (1-65535)");
        return {};
    }

private:
    QLineEdit* addField(QVBoxLayout* layout, QWidget* form, const QString& label, const QString& hint,
                        const QString& text, QLabel** error)
    {
        auto* title = new QLabel(label, form);
        title->setTextFormat(Qt::PlainText);
        auto* field = new QLineEdit(text, form);
        field->setPlaceholderText(hint);
        field->setAccessibleName(label);
        title->setBuddy(field);
        layout->addWidget(title);
        layout->addWidget(field);
        if (error) {
            // The message is the label's text, which assistive technology reads as
            // its name; the field describes itself with it as well.
            *error = errorText(form);
            layout->addWidget(*error);
        }
        layout->addSpacing(6);
        return field;
    }

    static bool show(QLineEdit* field, QLabel* error, const QString& message)
    {
        error->setText(message);
        error->setVisible(!message.isEmpty());
        field->setAccessibleDescription(message);
        return message.isEmpty();
    }

    void submit()
    {
        const bool ipOk = show(ip_, ipError_, validateIp(ip_->text()));
        const bool portOk = show(port_, portError_, validatePort(port_->text()));
        if (!ipOk || !portOk)
            return;
        // Passed on as typed (trimmed): the player client normalises it.
        const QString ip = ip_->text().trimmed();
        const QString name = name_->text().trimmed();
        onPick_(std::nullopt, name.isEmpty() ? ip : name, ip, port_->text().trimmed().toInt(), std::nullopt);
    }

    OnPick onPick_;
    QLineEdit* name_;
    QLineEdit* ip_;
    QLineEdit* port_;
    QLabel* ipError_ = nullptr;
    QLabel* portError_ = nullptr;
};

// ---- the application's finders ----------------------------------------------------

class NetworkFinders : public DeviceFinders {
public:
    QCoro::AsyncGenerator<DiscoveredDevice> discover(CancelToken cancel) override
    {
        return discovery_.discover(std::move(cancel));
    }
    QCoro::AsyncGenerator<DiscoveredDevice> scan(CancelToken cancel) override
    {
        return scanner_.scan(std::move(cancel));
    }

private:
    DiscoveryService discovery_;
    LocalNetworkScanner scanner_;
};

} // namespace

DeviceFindersFactory defaultDeviceFindersFactory()
{
    return [] { return std::make_shared<NetworkFinders>(); };
}

AddDeviceScreen::AddDeviceScreen(DeviceFindersFactory finders, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("Ajouter un écran"), this));

    const OnPick onPick = [this](std::optional<QString> id, QString name, QString ip, int port,
                                 std::optional<DiscoveredDevice> announced) {
        confirmAndReturn(std::move(id), std::move(name), std::move(ip), port, std::move(announced));
    };
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->tabBar()->setExpanding(false);
    tabs_->tabBar()->setDrawBase(false);
    tabs_->setStyleSheet(tabsStyle());
    tabs_->addTab(new DiscoveryTab(finders ? finders() : defaultDeviceFindersFactory()(), this, onPick, tabs_),
                  MaterialIcons::icon(QStringLiteral("travel_explore")), QStringLiteral("Recherche"));
    tabs_->addTab(new QrTab(onPick, tabs_), MaterialIcons::icon(QStringLiteral("qr_code_scanner")),
                  QStringLiteral("QR code"));
    tabs_->addTab(new ManualTab(onPick, tabs_), MaterialIcons::icon(QStringLiteral("edit")), QStringLiteral("Manuel"));
    tabs_->setCurrentIndex(0);
    layout->addWidget(tabs_, 1);
}

AddDeviceScreen::~AddDeviceScreen() = default;

QCoro::Task<std::optional<Device>> AddDeviceScreen::open(QWidget* context, DeviceFindersFactory finders)
{
    PageStack* stack = PageStack::of(context);
    if (!stack)
        co_return std::nullopt;
    const QVariant result = co_await stack->pushForResult(new AddDeviceScreen(std::move(finders)));
    if (result.typeId() != qMetaTypeId<Device>())
        co_return std::nullopt;
    co_return result.value<Device>();
}

void AddDeviceScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (watchingStack_)
        return;
    if (PageStack* stack = PageStack::of(this)) {
        watchingStack_ = true;
        connect(stack, &PageStack::pagePopped, this, [this](QWidget* page) {
            if (page == this && !closed_) {
                closed_ = true;
                emit closed();
            }
        });
    }
}

QCoro::Task<void> AddDeviceScreen::confirmAndReturn(std::optional<QString> id, QString name, QString ip, int port,
                                                    std::optional<DiscoveredDevice> announced)
{
    QPointer<AddDeviceScreen> self(this);
    const std::optional<Device> device =
        co_await showConfirmDeviceSheet(this, std::move(announced), std::move(id), std::move(ip), std::move(name), port);
    if (!self || closed_ || !device)
        co_return;
    if (PageStack* stack = PageStack::of(this))
        stack->popPage(this, QVariant::fromValue(*device));
}
