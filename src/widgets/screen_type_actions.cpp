#include "widgets/screen_type_actions.h"

#include "services/device_api.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "widgets/screen_type_selector.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

bool isShown(const QPointer<QWidget>& widget)
{
    return widget && widget->isVisible();
}

QString orientationWord(ScreenOrientationMode mode)
{
    return mode == ScreenOrientationMode::portrait ? QStringLiteral("portrait") : QStringLiteral("paysage");
}

} // namespace

ScreenType inferScreenType(int width, int height, int faceCount)
{
    if (faceCount >= 2)
        return ScreenType::doubleFace;
    if (width < 1 || height < 1)
        return ScreenType::landscape;
    if (width == height)
        return ScreenType::round;
    const double ratio = double(std::max(width, height)) / double(std::min(width, height));
    if (ratio >= 2.5)
        return width > height ? ScreenType::bannerHorizontal : ScreenType::bannerVertical;
    return width > height ? ScreenType::landscape : ScreenType::portrait;
}

QString screenTypeDescription(ScreenType type)
{
    switch (type) {
    case ScreenType::landscape:
        return QStringLiteral("16:9, plus large que haut");
    case ScreenType::portrait:
        return QStringLiteral("9:16, plus haut que large");
    case ScreenType::round:
        return QStringLiteral("Écran circulaire (image carrée)");
    case ScreenType::bannerHorizontal:
        return QStringLiteral("Très large et peu haut");
    case ScreenType::bannerVertical:
        return QStringLiteral("Très haut et étroit (ex. 1080 × 3840)");
    case ScreenType::doubleFace:
        return QStringLiteral("2 écrans dos à dos, un programme par face");
    }
    return {};
}

std::optional<ScreenOrientationMode> wantedOrientation(ScreenType type)
{
    switch (type) {
    case ScreenType::landscape:
    case ScreenType::bannerHorizontal:
        return ScreenOrientationMode::landscape;
    case ScreenType::portrait:
    case ScreenType::bannerVertical:
    case ScreenType::doubleFace:
        return ScreenOrientationMode::portrait;
    case ScreenType::round:
        break;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<ScreenType>> showScreenTypeSheet(QWidget* context, std::optional<ScreenType> current,
                                                           std::optional<ScreenType> detected)
{
    const ColorScheme& s = Theme::scheme();
    auto* sheet = new BottomSheet(context);
    sheet->setDragHandleVisible(true);
    sheet->setMaximumHeightFraction(1.0);

    auto* box = new QWidget(sheet->content());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 0, 24, 8);
    layout->setSpacing(8);

    auto* title = new QLabel(QStringLiteral("Type d'écran"), box);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    layout->addWidget(title);

    auto* description = new QLabel(box);
    description->setObjectName(QStringLiteral("description"));
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    QFont small = description->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    description->setFont(small);
    description->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurfaceVariant.name()));
    layout->addWidget(description);

    auto* validate = new MaterialButton(QStringLiteral("Valider"), MaterialButton::Kind::Filled, box);
    validate->setIconName(QStringLiteral("check"));

    // The sheet's own choice; the selector only shows it.
    auto selection = std::make_shared<std::optional<ScreenType>>(current ? current : detected);
    auto selectorRef = std::make_shared<QPointer<ScreenTypeSelector>>();
    const auto refresh = [=] {
        description->setText(*selection ? screenTypeDescription(**selection)
                                        : QStringLiteral("Choisissez la forme de l'écran."));
        if (*selectorRef)
            (*selectorRef)->setSelected(*selection);
        validate->setEnabled(selection->has_value());
    };
    auto* selector = new ScreenTypeSelector(*selection, detected, [=](ScreenType type) {
        *selection = type;
        refresh();
    }, box);
    *selectorRef = selector;
    layout->addWidget(selector);
    layout->addSpacing(8);
    layout->addWidget(validate);
    sheet->contentLayout()->addWidget(box);

    QObject::connect(validate, &QPushButton::clicked, sheet, [=] {
        if (*selection)
            sheet->finishWith(QVariant::fromValue(int(**selection)));
    });
    refresh();

    const std::optional<QVariant> result = co_await sheet->awaitResult();
    sheet->deleteLater();
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return static_cast<ScreenType>(result->toInt());
}

QCoro::Task<bool> applyScreenType(QWidget* context, DeviceApi& api, std::optional<DeviceInfo> info, QString ip,
                                  int port, ScreenType type)
{
    QPointer<QWidget> guard(context);
    try {
        co_await api.setScreenType(ip, port, type);
    } catch (...) {
        // The player keeps its former type; the orientation check goes on.
    }

    const std::optional<ScreenOrientationMode> wanted = wantedOrientation(type);
    if (!wanted || !info || info->width <= 0 || info->height <= 0)
        co_return false;
    const ScreenOrientationMode shown =
        info->width < info->height ? ScreenOrientationMode::portrait : ScreenOrientationMode::landscape;
    if (*wanted == shown)
        co_return false;
    if (!isShown(guard))
        co_return false;

    const QString wantedWord = orientationWord(*wanted);
    const QString title = QStringLiteral("Passer l'écran en ") + wantedWord + QStringLiteral(" ?");
    const QString text = QStringLiteral("L'écran affiche actuellement en ") + orientationWord(shown) + QStringLiteral(" (")
        + QString::number(info->width) + QStringLiteral(" × ") + QString::number(info->height)
        + QStringLiteral("). Pour un écran « ") + ScreenTypeInfo::label(type)
        + QStringLiteral(" », l'image doit être en ") + wantedWord
        + QStringLiteral(". L'affichage redémarre 1 à 2 secondes.");
    // The dialog belongs to the window, so that it outlives the context and
    // always ends the wait.
    const bool yes = co_await confirm(guard->window(), title, text, QStringLiteral("Laisser tel quel"),
                                      QStringLiteral("Passer en ") + wantedWord);
    // `api` belongs to the context's owner: gone with it.
    if (!yes || !guard)
        co_return false;

    QString failure;
    try {
        co_await api.setOrientation(ip, port, *wanted);
        co_return true;
    } catch (const DeviceApiException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (isShown(guard))
        SnackBar::show(guard, failure, 4000);
    co_return false;
}
