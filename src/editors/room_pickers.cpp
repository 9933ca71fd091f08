/*
 * Turns saved programmes or saved players into one room map, through two bottom sheets. pickRoom
 * loads the programmes, reduces them with roomsOfProgrammes and offers the result beside two fixed
 * choices, which lead to ManualRoomDialog or to pickScreen; pickScreen loads the players and
 * passes the chosen one to screenRoom. Each coroutine keeps its list in its own frame, and the
 * number a sheet returns is an index into that list. A load that throws or a dismissed sheet ends
 * in an empty result.
 */
#include "editors/room_pickers.h"

#include "editors/manual_room_dialog.h"
#include "services/local_store.h"
#include "ui/bottom_sheet.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {

// The pointer is null once the editor is destroyed and isVisible() is false once it is closed or
// hidden. Either can happen during an await, so the test belongs after one.
bool shown(const QPointer<QWidget>& editor)
{
    return editor && editor->isVisible();
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

}  // namespace

// ids and rooms grow together, so an id's index is also its room's index. Items for calendars A,
// B, A give two rooms: the third item replaces the whole map at index 0, and B stays at 1.
QList<Json> RoomPickers::roomsOfProgrammes(const QList<SavedPlaylist>& programmes)
{
    QList<QString> ids;
    QList<Json> rooms;
    for (const SavedPlaylist& programme : programmes) {
        for (const PlaylistItem& item : programme.items()) {
            if (item.type() != PlaylistItemType::meetingRoom)
                continue;
            const QString calendarId = item.meetingRoomCalendarId().value_or(QString()).trimmed();
            if (calendarId.isEmpty())
                continue;
            const qsizetype at = ids.indexOf(calendarId);
            QString label = item.meetingRoomLabel().value_or(QString()).trimmed();
            // A new calendar without a label is numbered by its place in the list: with two
            // calendars already found it becomes "Salle 3".
            if (label.isEmpty())
                label = QStringLiteral("Salle ") + QString::number(ids.size() + 1);
            const QString email = item.meetingRoomServiceAccountEmail().value_or(QString());
            const QString key = item.meetingRoomServiceAccountKey().value_or(QString());
            const bool ms365 = email.startsWith(QStringLiteral("ms365:")) || email.startsWith(QStringLiteral("ms365site:"));
            Json room{{"label", utf8(label)}, {"calendarId", utf8(calendarId)}, {"provider", ms365 ? "ms365" : "google"}};
            const QString trimmed = email.trimmed();
            // email and key are copied only when something follows the ten characters of
            // "ms365site:" and the key is not empty. A room with the plain "ms365:" prefix gets
            // the same provider but carries neither.
            if (ms365 && trimmed.startsWith(QStringLiteral("ms365site:")) && !trimmed.mid(10).trimmed().isEmpty()
                && !key.isEmpty()) {
                room["email"] = utf8(email);
                room["key"] = utf8(key);
            }
            if (at < 0) {
                ids.append(calendarId);
                rooms.append(room);
            } else {
                rooms[at] = room;
            }
        }
    }
    return rooms;
}

Json RoomPickers::screenRoom(const Device& device, const QString& kind, int roomCount)
{
    QString label;
    // With roomCount 2 a funeral room is "Salon 3" whatever the player is called; another kind
    // takes the player's name, or "Bureau 3" when it has none.
    if (kind == QStringLiteral("funeral"))
        label = QStringLiteral("Salon ") + QString::number(roomCount + 1);
    else
        label = device.name.isEmpty() ? QStringLiteral("Bureau ") + QString::number(roomCount + 1) : device.name;
    return Json{{"label", utf8(label)},
                {"deviceId", utf8(device.id)},
                {"host", utf8(device.ip)},
                {"port", device.port},
                {"screenName", utf8(device.name)}};
}

QCoro::Task<std::optional<Json>> RoomPickers::pickRoom(QWidget* editorWidget, int roomCount)
{
    QPointer<QWidget> editor(editorWidget);
    const auto store = std::make_shared<LocalStore>();
    QList<SavedPlaylist> programmes;
    try {
        programmes = co_await store->loadPlaylists();
    } catch (...) {
        co_return std::nullopt;
    }
    if (!shown(editor))
        co_return std::nullopt;
    const QList<Json> rooms = roomsOfProgrammes(programmes);

    QPointer<BottomSheet> sheet = new BottomSheet(editor);
    sheet->setDragHandleVisible(true);
    sheet->addHeading(QStringLiteral("Salles déjà réglées dans vos programmes"));
    if (rooms.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Aucune pour l’instant."), sheet->content());
        none->setTextFormat(Qt::PlainText);
        none->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
        sheet->contentLayout()->addWidget(none);
    }
    // i must stay an int: the answer is recognised below by QMetaType::Int, and a qsizetype index
    // would arrive as a different type and miss that branch.
    for (int i = 0; i < rooms.size(); ++i) {
        const bool ms365 = rooms.at(i).value("provider", "") == "ms365";
        sheet->addOption(QStringLiteral("meeting_room"), QString::fromStdString(rooms.at(i).value("label", "")),
                         ms365 ? QStringLiteral("Microsoft 365") : QStringLiteral("Agenda Google"), i);
    }
    auto* divider = new QFrame(sheet->content());
    divider->setFrameShape(QFrame::HLine);
    sheet->contentLayout()->addWidget(divider);
    sheet->addOption(QStringLiteral("calendar_month"), QStringLiteral("Autre agenda"),
                     QStringLiteral("Agenda Google ou adresse d’une salle Microsoft 365"), QStringLiteral("manual"));
    sheet->addOption(QStringLiteral("badge"), QStringLiteral("Plaque de porte"),
                     QStringLiteral("L’état choisi sur la tablette d’un bureau"), QStringLiteral("screen"));
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    // The sheet is a child of the editor and may have been deleted with it during the await, which
    // leaves this pointer null.
    if (sheet)
        sheet->deleteLater();
    if (!choice)
        co_return std::nullopt;
    // The type is tested before the value because toInt() gives 0 for "manual", which would read
    // as the first room.
    if (choice->typeId() == QMetaType::Int) {
        const int index = choice->toInt();
        if (index >= 0 && index < rooms.size())
            co_return rooms.at(index);
        co_return std::nullopt;
    }
    if (choice->toString() == QStringLiteral("manual")) {
        if (!shown(editor))
            co_return std::nullopt;
        co_return co_await ManualRoomDialog::ask(editor);
    }
    // The editor is not tested here, since pickScreen does so itself after loading the players.
    co_return co_await pickScreen(editor, QStringLiteral("meeting"), roomCount);
}

QCoro::Task<std::optional<Json>> RoomPickers::pickScreen(QWidget* editorWidget, QString kind, int roomCount)
{
    QPointer<QWidget> editor(editorWidget);
    const auto store = std::make_shared<LocalStore>();
    QList<Device> devices;
    try {
        devices = co_await store->loadDevices();
    } catch (...) {
        co_return std::nullopt;
    }
    if (!shown(editor))
        co_return std::nullopt;
    QPointer<BottomSheet> sheet = new BottomSheet(editor);
    sheet->setDragHandleVisible(true);
    if (devices.isEmpty()) {
        auto* none = new QLabel(
            QStringLiteral("Aucun écran dans l’appli : ajoutez d’abord les écrans des salons dans l’onglet Écrans."),
            sheet->content());
        none->setTextFormat(Qt::PlainText);
        none->setWordWrap(true);
        sheet->contentLayout()->addWidget(none);
    } else {
        sheet->addHeading(QStringLiteral("Choisir l’écran"));
        for (int i = 0; i < devices.size(); ++i) {
            const Device& device = devices.at(i);
            sheet->addOption(QStringLiteral("tv"), device.name.isEmpty() ? device.ip : device.name, device.ip, i);
        }
    }
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    if (sheet)
        sheet->deleteLater();
    if (!choice)
        co_return std::nullopt;
    // The options of this sheet carry only row numbers, so no type test is needed; the range test
    // guards devices.at().
    const int index = choice->toInt();
    if (index < 0 || index >= devices.size())
        co_return std::nullopt;
    co_return screenRoom(devices.at(index), kind, roomCount);
}
