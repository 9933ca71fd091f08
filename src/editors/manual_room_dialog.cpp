/*
 * Collects a room's name and calendar for one of two providers and hands them back as JSON. Edits,
 * provider switches and organisation choices end in refresh(), which rewrites the provider's texts
 * and enables the add button from isValid(). The organisation picker exists only while Microsoft
 * 365 is selected. ask() is the coroutine that opens the dialog, waits for it and reads room()
 * before scheduling its deletion.
 */
#include "editors/manual_room_dialog.h"

#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/theme.h"
#include "widgets/ms365_organisation_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, bool grey = false)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (grey)
        label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

}  // namespace

ManualRoomDialog::ManualRoomDialog(QWidget* parent) : MessageDialog(parent, QStringLiteral("Autre agenda"))
{
    auto* column = new QWidget(this);
    column->setFixedWidth(380);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* nameLabel = plainLabel(QStringLiteral("Nom de la salle"), column);
    name_ = new QLineEdit(column);
    name_->setPlaceholderText(QStringLiteral("Ex. Salle Colombe"));
    name_->setAccessibleName(nameLabel->text());
    nameLabel->setBuddy(name_);
    layout->addWidget(nameLabel);
    layout->addWidget(name_);

    auto* chips = new QHBoxLayout;
    google_ = new ChoiceChip(QStringLiteral("Google"), QString(), column);
    microsoft_ = new ChoiceChip(QStringLiteral("Microsoft 365"), QString(), column);
    google_->setAccessibleName(google_->text());
    microsoft_->setAccessibleName(microsoft_->text());
    chips->addWidget(google_);
    chips->addWidget(microsoft_);
    chips->addStretch(1);
    layout->addLayout(chips);
    connect(google_, &QAbstractButton::clicked, this, [this] { setMs365(false); });
    connect(microsoft_, &QAbstractButton::clicked, this, [this] { setMs365(true); });

    calendarLabel_ = plainLabel(QString(), column);
    calendar_ = new QLineEdit(column);
    calendarLabel_->setBuddy(calendar_);
    calendarNote_ = plainLabel(QString(), column, true);
    layout->addWidget(calendarLabel_);
    layout->addWidget(calendar_);
    layout->addWidget(calendarNote_);
    pickerSlot_ = new QVBoxLayout;
    layout->addLayout(pickerSlot_);
    contentLayout()->addWidget(column);

    // The accessor addButton() of this class hides the base method of the same name, so the base
    // has to be named here.
    MessageDialog::addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    add_ = MessageDialog::addButton(QStringLiteral("Ajouter"), QDialog::Accepted, true);
    // With neither flag set, Enter in a text field does not press this button.
    add_->setDefault(false);
    add_->setAutoDefault(false);
    // Clears click connections that have this dialog as receiver, so that the handler below
    // decides by isValid() whether to accept.
    disconnect(add_, &QPushButton::clicked, this, nullptr);
    connect(add_, &QPushButton::clicked, this, [this] {
        if (isValid())
            accept();
    });
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(calendar_, &QLineEdit::textChanged, this, [this] {
        if (picker_)
            picker_->setMailAddress(calendar_->text().trimmed());
        refresh();
    });
    name_->setFocus();
    refresh();
}

// Switches the provider and keeps the picker's existence in step with it. Calling it again with
// the same value neither rebuilds nor removes the picker.
void ManualRoomDialog::setMs365(bool ms365)
{
    ms365_ = ms365;
    if (ms365_ && !picker_) {
        picker_ = new Ms365OrganisationPicker(std::nullopt, calendar_->text().trimmed(),
                                              [this](std::optional<Ms365Connection> organisation) {
                                                  organisation_ = std::move(organisation);
                                                  refresh();
                                              });
        pickerSlot_->addWidget(picker_);
    } else if (!ms365_ && picker_) {
        // deleteLater() waits for the event loop, so the picker is hidden now and the pointer
        // cleared by hand. Otherwise it would stay set until the deletion, and a quick return to
        // Microsoft 365 would create no new picker.
        picker_->hide();
        picker_->deleteLater();
        picker_ = nullptr;
    }
    refresh();
}

// Text made only of spaces counts as empty. "salle" is enough as a Google calendar, but a
// Microsoft 365 room also needs an "@" and an organisation with a screen key.
bool ManualRoomDialog::isValid() const
{
    if (name_->text().trimmed().isEmpty() || calendar_->text().trimmed().isEmpty())
        return false;
    if (!ms365_)
        return true;
    return organisation_ && !organisation_->screenKey.isEmpty() && calendar_->text().contains(QLatin1Char('@'));
}

ManualRoomDialog::Json ManualRoomDialog::room() const
{
    Json room{{"label", name_->text().trimmed().toStdString()},
              {"calendarId", calendar_->text().trimmed().toStdString()},
              {"provider", ms365_ ? "ms365" : "google"}};
    // organisation_ can still be set after a return to Google, hence the test on the provider as
    // well. "email" receives the organisation's credentials; the room's own address is in
    // "calendarId".
    if (ms365_ && organisation_) {
        room["email"] = organisation_->credentials().toStdString();
        room["key"] = organisation_->screenKey.toStdString();
    }
    return room;
}

void ManualRoomDialog::refresh()
{
    google_->setSelected(!ms365_);
    microsoft_->setSelected(ms365_);
    calendarLabel_->setText(ms365_ ? QStringLiteral("Adresse e-mail de la salle")
                                   : QStringLiteral("Identifiant de l’agenda"));
    calendar_->setAccessibleName(calendarLabel_->text());
    calendarNote_->setText(ms365_ ? QStringLiteral("Comme dans le module Salle de réunion (Microsoft 365).")
                                  : QStringLiteral("Agenda partagé avec le compte de service, comme pour le module "
                                                   "Salle de réunion."));
    add_->setEnabled(isValid());
}

QCoro::Task<std::optional<ManualRoomDialog::Json>> ManualRoomDialog::ask(QWidget* context)
{
    // The parent window may destroy the dialog during the wait, so a QPointer is kept and tested
    // before the dialog is used again.
    QPointer<ManualRoomDialog> dialog = new ManualRoomDialog(context ? context->window() : nullptr);
    const int code = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    std::optional<Json> room;
    if (code == QDialog::Accepted && dialog->isValid())
        room = dialog->room();
    dialog->deleteLater();
    co_return room;
}
