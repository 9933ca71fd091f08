#include "widgets/send_checks.h"

#include "models/module_items.h"
#include "services/device_api.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/message_dialog.h"
#include "ui/theme.h"
#include "widgets/device_tile.h"
#include "widgets/playlist_item_tile.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor kAmber(0xB2, 0x6A, 0x00);
constexpr int kWarningWidth = 420;
constexpr int kListedUnfit = 5;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

enum FaceChoice { FaceA = 1, FaceB, BothFaces };

}  // namespace

QCoro::Task<std::optional<Device>> showDevicePickerSheet(QWidget* context, QList<Device> devices)
{
    auto* sheet = new BottomSheet(context);
    sheet->setDragHandleVisible(true);
    auto* heading = plainLabel(QStringLiteral("Envoyer à quel écran ?"), sheet->content());
    QFont font = heading->font();
    font.setPixelSize(16);
    font.setBold(true);
    heading->setFont(font);
    sheet->contentLayout()->addWidget(heading);
    if (devices.isEmpty()) {
        auto* empty = plainLabel(QStringLiteral("Aucun écran enregistré pour l'instant. Ajoutez d'abord un écran "
                                                "depuis l'onglet « Écrans »."),
                                 sheet->content());
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 16, 0, 16);
        sheet->contentLayout()->addWidget(empty);
    } else {
        for (int i = 0; i < devices.size(); ++i) {
            const Device& device = devices.at(i);
            sheet->addOption(QStringLiteral("tv"), DeviceTile::shownName(device),
                             device.ip + QLatin1Char(':') + QString::number(device.port), QVariant(i));
        }
    }
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    sheet->deleteLater();
    if (!choice)
        co_return std::nullopt;
    const int index = choice->toInt();
    if (index < 0 || index >= devices.size())
        co_return std::nullopt;
    co_return devices.at(index);
}

QCoro::Task<bool> confirmRoundScreenSend(QWidget* context, Device device, QList<PlaylistItem> items)
{
    if (device.screenType != QStringLiteral("round"))
        co_return true;
    QStringList unfitTitles;
    for (const PlaylistItem& item : items) {
        if (!fitsRoundScreen(item))
            unfitTitles.append(PlaylistItemTile::titleOf(item));
    }
    if (unfitTitles.isEmpty())
        co_return true;
    const int n = int(unfitTitles.size());

    auto* dialog = new MessageDialog(context, QStringLiteral("Éléments pas adaptés à cet écran rond"));
    auto* content = new QWidget(dialog);
    content->setFixedWidth(kWarningWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* sign = new QLabel(content);
    sign->setObjectName(QStringLiteral("roundWarningSign"));
    sign->setPixmap(MaterialIcons::pixmap(QStringLiteral("warning_amber"), kAmber, 28, dialog->devicePixelRatioF()));
    column->addWidget(sign, 0, Qt::AlignHCenter);

    QString text = QStringLiteral("« ") + DeviceTile::shownName(device) + QStringLiteral(" » est un écran rond. ");
    text += n == 1 ? QStringLiteral("Cet élément est pensé")
                   : QStringLiteral("Ces ") + QString::number(n) + QStringLiteral(" éléments sont pensés");
    text += QStringLiteral(" pour un écran rectangulaire : ");
    text += n == 1 ? QStringLiteral("ses") : QStringLiteral("leurs");
    text += QStringLiteral(" bords seraient coupés.");
    auto* intro = plainLabel(text, content);
    intro->setObjectName(QStringLiteral("roundWarningText"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    for (int i = 0; i < std::min(n, kListedUnfit); ++i) {
        const QString line = QStringLiteral("•  ") + unfitTitles.at(i);
        auto* label = plainLabel(QString(), content);
        label->setObjectName(QStringLiteral("roundWarningItem"));
        label->setText(QFontMetrics(label->font()).elidedText(line, Qt::ElideRight, kWarningWidth));
        label->setToolTip(line);
        column->addWidget(label);
    }
    if (n > kListedUnfit) {
        const int more = n - kListedUnfit;
        auto* label = plainLabel(QStringLiteral("… et ") + QString::number(more) + QStringLiteral(" autre") +
                                     (more >= 2 ? QStringLiteral("s") : QString()),
                                 content);
        label->setObjectName(QStringLiteral("roundWarningMore"));
        column->addWidget(label);
    }
    auto* hint = plainLabel(QStringLiteral("Conseil : gardez les photos, les vidéos et les modules « Faits pour cet "
                                           "écran rond » (bouton +)."),
                            content);
    hint->setObjectName(QStringLiteral("roundWarningHint"));
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPixelSize(12);
    hint->setFont(small);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, QColor(Qt::gray));
    hint->setPalette(palette);
    column->addWidget(hint);

    dialog->contentLayout()->addWidget(content);
    dialog->addButton(QStringLiteral("Envoyer quand même"), QDialog::Accepted);
    dialog->addButton(QStringLiteral("Modifier le programme"), QDialog::Rejected, true);
    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    co_return code == QDialog::Accepted;
}

QCoro::Task<std::optional<FaceList>> pickFacesForSend(QWidget* context, DeviceApi& api, QString address, int port)
{
    const QPointer<QWidget> page(context);
    int faceCount = 1;
    try {
        const DeviceInfo info = co_await api.getInfo(address, port);
        faceCount = info.faceCount;
    } catch (...) {
        // A player that cannot be asked is sent to once, without a face: the
        // sending itself then reports what is wrong.
        faceCount = 1;
    }
    if (faceCount < 2)
        co_return FaceList{std::nullopt};
    if (!page)
        co_return std::nullopt;

    auto* dialog = new MessageDialog(page, QStringLiteral("Écran double face"),
                                     QStringLiteral("Sur quelle face envoyer ce programme ?"));
    const struct {
        const char* icon;
        const char* title;
        const char* subtitle;
        FaceChoice choice;
    } choices[] = {
        {"looks_one", "Face A", "Écran principal", FaceA},
        {"looks_two", "Face B", "Écran du dos", FaceB},
        {"flip", "Les 2 faces", "Même programme des deux côtés", BothFaces},
    };
    for (const auto& c : choices) {
        auto* row = new ListRow(QLatin1String(c.icon), QString::fromUtf8(c.title), QString::fromUtf8(c.subtitle),
                                dialog);
        row->subtitleLabel()->setWordWrap(false);  // the dialog widens to keep each line whole
        const int code = c.choice;
        QObject::connect(row, &ListRow::clicked, dialog, [dialog, code] { dialog->done(code); });
        dialog->contentLayout()->addWidget(row);
    }
    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    switch (code) {
    case FaceA:
        co_return FaceList{QStringLiteral("A")};
    case FaceB:
        co_return FaceList{QStringLiteral("B")};
    case BothFaces:
        co_return FaceList{QStringLiteral("A"), QStringLiteral("B")};
    default:
        co_return std::nullopt;
    }
}

RoundUnfitNote::RoundUnfitNote(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("warning_amber"), kAmber, 15, devicePixelRatioF()));
    auto* text = plainLabel(
        QStringLiteral("Pas adapté à l'écran rond : ses bords seraient coupés. Supprimez-le ou remplacez-le."), this);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, kAmber);
    text->setPalette(palette);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
}
