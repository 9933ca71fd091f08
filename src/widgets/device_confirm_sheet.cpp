#include "widgets/device_confirm_sheet.h"

#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/theme.h"
#include "widgets/screen_type_actions.h"
#include "widgets/screen_type_selector.h"

#include <QCoro/QCoroTimer>
#include <QFrame>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QUuid>
#include <QVBoxLayout>

#include <memory>

namespace {

const QColor kAmber(0xFF, 0xB2, 0x00);

bool isShown(const QPointer<ConfirmDeviceForm>& form)
{
    return form && !form->isClosed();
}

QLabel* boldLabel(const QString& text, QWidget* parent, double scale = 1.0)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

QLabel* greyLabel(const QString& text, QWidget* parent, double scale = 1.0)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

} // namespace

ConfirmDeviceForm::ConfirmDeviceForm(std::optional<QString> id, QString name, QString ip, int port,
                                     std::optional<DiscoveredDevice> announced, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), ip_(std::move(ip)), port_(port), announced_(std::move(announced))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 8);
    layout->setSpacing(10);

    layout->addWidget(boldLabel(QStringLiteral("Confirmer cet écran"), this, 1.25));

    auto* nameLabel = new QLabel(QStringLiteral("Nom de l'écran"), this);
    nameLabel->setTextFormat(Qt::PlainText);
    nameField_ = new QLineEdit(name, this);
    nameField_->setAccessibleName(QStringLiteral("Nom de l'écran"));
    nameLabel->setBuddy(nameField_);
    auto* nameBox = new QVBoxLayout;
    nameBox->setSpacing(2);
    nameBox->addWidget(nameLabel);
    nameBox->addWidget(nameField_);
    layout->addLayout(nameBox);

    address_ = greyLabel(QStringLiteral("Adresse : ") + ip_ + QStringLiteral(":") + QString::number(port_), this);
    address_->setObjectName(QStringLiteral("address"));
    layout->addWidget(address_);

    layout->addWidget(boldLabel(QStringLiteral("Type d'écran"), this));

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    progress_->setAccessibleName(QStringLiteral("Chargement"));
    layout->addWidget(progress_);
    hint_ = greyLabel(QString(), this, 0.9);
    hint_->setObjectName(QStringLiteral("hint"));
    layout->addWidget(hint_);

    selector_ = new ScreenTypeSelector(std::nullopt, std::nullopt, [this](ScreenType type) { pick(type); }, this);
    layout->addWidget(selector_);

    // The box shown when the player does not answer.
    warning_ = new QFrame(this);
    warning_->setObjectName(QStringLiteral("unreachableWarning"));
    warning_->setStyleSheet(QStringLiteral("#unreachableWarning { background-color: %1; border: 1px solid %2;"
                                           " border-radius: 12px; }")
                                .arg(Theme::blend(Theme::scheme().surface, kAmber, 0.14).name(), kAmber.name()));
    auto* warningLayout = new QHBoxLayout(warning_);
    warningLayout->setContentsMargins(12, 10, 12, 10);
    warningLayout->setSpacing(10);
    auto* warningIcon = new QLabel(warning_);
    warningIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("wifi_off"), QColor(0xB2, 0x6A, 0x00), 22,
                                                 devicePixelRatioF()));
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    auto* warningTexts = new QVBoxLayout;
    auto* warningText = new QLabel(
        QStringLiteral("Cet écran ne répond pas pour l'instant. Vous pouvez l'enregistrer, mais il apparaîtra « Hors "
                       "ligne » et ne recevra ni sa forme ni ses programmes tant qu'il ne répond pas. Vérifiez qu'il "
                       "est allumé et sur le même réseau ; s'il affiche bien son adresse, redémarrez-le."),
        warning_);
    warningText->setObjectName(QStringLiteral("warningText"));
    warningText->setTextFormat(Qt::PlainText);
    warningText->setWordWrap(true);
    warningTexts->addWidget(warningText);
    retry_ = new MaterialButton(QStringLiteral("Réessayer"), MaterialButton::Kind::Text, warning_);
    connect(retry_, &QPushButton::clicked, this, [this] { loadInfo(); });
    warningTexts->addWidget(retry_, 0, Qt::AlignRight);
    warningLayout->addLayout(warningTexts, 1);
    layout->addWidget(warning_);

    save_ = new MaterialButton(QStringLiteral("Enregistrer cet écran"), MaterialButton::Kind::Filled, this);
    save_->setIconName(QStringLiteral("check"));
    spinner_ = new CircularProgress(16, 2, save_);
    spinner_->setColor(Theme::blend(Theme::scheme().surface, Theme::scheme().onSurface, 0.38));
    spinner_->hide();
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    layout->addSpacing(4);
    layout->addWidget(save_);

    detected_ = announcedType();
    selected_ = detected_;
    refresh();
    loadInfo();
}

ConfirmDeviceForm::~ConfirmDeviceForm() = default;

void ConfirmDeviceForm::hideEvent(QHideEvent* event)
{
    // Hidden with its sheet: the sheet was closed, one way or another.
    if (!event->spontaneous())
        closed_ = true;
    QWidget::hideEvent(event);
}

std::optional<ScreenType> ConfirmDeviceForm::announcedType() const
{
    if (!announced_)
        return std::nullopt;
    if (const auto type = screenTypeFromWire(announced_->screenType))
        return type;
    if (announced_->width > 0 && announced_->height > 0)
        return inferScreenType(announced_->width, announced_->height, announced_->faceCount);
    return std::nullopt;
}

QCoro::Task<void> ConfirmDeviceForm::loadInfo()
{
    QPointer<ConfirmDeviceForm> self(this);
    if (isShown(self) && (!loading_ || unreachable_)) {
        loading_ = true;
        unreachable_ = false;
        refresh();
    }

    std::optional<DeviceInfo> answer;
    for (int attempt = 0; attempt < 3 && !answer; ++attempt) {
        if (attempt > 0)
            co_await QCoro::sleepFor(kRetryDelay);
        if (!isShown(self))
            co_return;
        try {
            answer = co_await api_.getInfo(ip_, port_);
        } catch (...) {
            // No answer: try again.
        }
    }
    if (!isShown(self))
        co_return;

    if (!answer) {
        detected_ = announcedType();
        if (!userPicked_)
            selected_ = detected_.value_or(ScreenType::landscape);
        unreachable_ = true;
        loading_ = false;
    } else {
        info_ = answer;
        const ScreenType type =
            screenTypeFromWire(info_->screenType).value_or(inferScreenType(info_->width, info_->height, info_->faceCount));
        detected_ = type;
        if (!userPicked_)
            selected_ = type;
        loading_ = false;
    }
    refresh();
}

QCoro::Task<void> ConfirmDeviceForm::save()
{
    if (saving_)
        co_return;
    const ScreenType type = selected_.value_or(ScreenType::landscape);
    saving_ = true;
    refresh();

    QPointer<ConfirmDeviceForm> self(this);
    co_await applyScreenType(this, api_, info_, ip_, port_, type);
    if (!isShown(self))
        co_return;

    Device device;
    device.id = id_ ? *id_ : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString name = nameField_->text().trimmed();
    device.name = name.isEmpty() ? ip_ : name;
    device.ip = ip_;
    device.port = port_;
    device.screenType = ScreenTypeInfo::wire(type);
    device.screenTypePending = !info_.has_value();
    emit saved(device);
}

void ConfirmDeviceForm::pick(ScreenType type)
{
    selected_ = type;
    userPicked_ = true;
    refresh();
}

QString ConfirmDeviceForm::hintText() const
{
    if (info_) {
        return QStringLiteral("Présélectionné d'après l'écran (") + QString::number(info_->width)
            + QStringLiteral(" × ") + QString::number(info_->height)
            + (info_->faceCount >= 2 ? QStringLiteral(", 2 faces") : QString())
            + QStringLiteral("). Touchez un autre schéma pour corriger.");
    }
    if (announcedType()) {
        QString text = QStringLiteral("Forme proposée d'après ce que l'écran annonce sur le réseau");
        if (announced_->width >= 1 && announced_->height >= 1) {
            text += QStringLiteral(" (") + QString::number(announced_->width) + QStringLiteral(" × ")
                + QString::number(announced_->height) + QStringLiteral(")");
        }
        return text + QStringLiteral(" : vérifiez-la.");
    }
    return QStringLiteral("Choisissez la forme de l'écran.");
}

void ConfirmDeviceForm::refresh()
{
    progress_->setVisible(loading_);
    hint_->setVisible(!loading_);
    hint_->setText(hintText());
    selector_->setSelected(selected_);
    selector_->setDetected(detected_);
    warning_->setVisible(unreachable_ && !loading_);
    retry_->setEnabled(!saving_);
    save_->setEnabled(!saving_);
    if (saving_) {
        save_->setIcon(QIcon());
        spinner_->move(18, (save_->height() - spinner_->height()) / 2);
        spinner_->show();
    }
}

QCoro::Task<std::optional<Device>> showConfirmDeviceSheet(QWidget* context, std::optional<DiscoveredDevice> announced,
                                                          std::optional<QString> id, QString ip, QString name,
                                                          int port)
{
    auto* sheet = new BottomSheet(context);
    sheet->setDragHandleVisible(true);
    sheet->setMaximumHeightFraction(1.0);
    auto* form = new ConfirmDeviceForm(std::move(id), std::move(name), std::move(ip), port, std::move(announced),
                                       sheet->content());
    sheet->contentLayout()->addWidget(form);
    auto device = std::make_shared<std::optional<Device>>();
    QObject::connect(form, &ConfirmDeviceForm::saved, sheet, [sheet, device](const Device& saved) {
        *device = saved;
        sheet->finishWith({});
    });
    const std::optional<QVariant> result = co_await sheet->awaitResult();
    sheet->deleteLater();
    if (!result)
        co_return std::nullopt;
    co_return *device;
}
