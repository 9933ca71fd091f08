/*
 * Builds the linking card with all its phase views at once, then shows the one that fits the
 * machine's phase. Clicks and the Return key go straight to the machine; the card changes nothing
 * itself and waits for the machine's `changed` signal, which runs refresh(). The machine is a
 * child of the card, and its codeCleared signal empties the code field.
 */
#include "widgets/linking_card.h"

#include "ui/busy_button.h"
#include "ui/circular_progress.h"
#include "ui/material_button.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "widgets/linking_machine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

LinkingCard::LinkingCard(LinkingCardTexts texts, LinkingMachine* machine, QWidget* parent)
    : Card(parent), machine_(machine)
{
    // Makes the card the owner: Qt deletes the machine with the card's other children.
    machine_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(iconLabel(texts.iconName, 24, Theme::scheme().primary, this));
    titleRow->addWidget(textLabel(texts.title, TextRole::Semibold, this), 1);
    layout->addLayout(titleRow);

    // Reused for each section below: addSection() points it at the new section's layout, so
    // widgets must be added before the next call.
    QVBoxLayout* part = nullptr;
    loading_ = addSection(layout, &part);
    part->addWidget(new CircularProgress(40, 4, loading_), 0, Qt::AlignHCenter);

    disconnected_ = addSection(layout, &part);
    part->addWidget(textLabel(QStringLiteral("Non connecté."), TextRole::Body, disconnected_));
    part->addWidget(textLabel(texts.explanation, TextRole::Small, disconnected_));
    connect_ = new BusyButton(texts.connectText, QStringLiteral("link"), MaterialButton::Kind::Filled, disconnected_);
    part->addWidget(connect_, 0, Qt::AlignLeft);
    QObject::connect(connect_, &QPushButton::clicked, this, [this] { machine_->connectLink(); });

    waiting_ = addSection(layout, &part);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(new CircularProgress(16, 2, waiting_), 0, Qt::AlignTop);
    waitRow->addWidget(textLabel(texts.waitingLine, TextRole::Body, waiting_), 1);
    part->addLayout(waitRow);
    cancelWaiting_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, waiting_);
    part->addWidget(cancelWaiting_, 0, Qt::AlignRight);
    QObject::connect(cancelWaiting_, &QPushButton::clicked, this, [this] { machine_->cancelWaiting(); });

    confirm_ = addSection(layout, &part);
    part->addWidget(textLabel(QStringLiteral("Dernière étape : tapez le code à 6 chiffres affiché dans le navigateur."),
                              TextRole::Body, confirm_));
    code_ = makeCodeField(confirm_);
    part->addWidget(code_);
    auto* codeButtons = new QHBoxLayout;
    cancelCode_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, confirm_);
    validate_ = new MaterialButton(QStringLiteral("Valider"), MaterialButton::Kind::Filled, confirm_);
    codeButtons->addWidget(cancelCode_);
    codeButtons->addStretch(1);
    codeButtons->addWidget(validate_);
    part->addLayout(codeButtons);
    QObject::connect(cancelCode_, &QPushButton::clicked, this, [this] { machine_->cancelWaiting(); });
    QObject::connect(validate_, &QPushButton::clicked, this, [this] { machine_->sendCode(code_->text()); });
    // Return works even while "Valider" is disabled; sendCode() itself turns the call away when
    // the machine is busy.
    QObject::connect(code_, &QLineEdit::returnPressed, this, [this] { machine_->sendCode(code_->text()); });

    // Left empty here; the layout goes to the member so that a subclass can fill it.
    connected_ = addSection(layout, &connectedLayout_);

    message_ = textLabel(QString(), TextRole::Error, this);
    message_->setObjectName(QStringLiteral("message"));
    layout->addWidget(message_);

    QObject::connect(machine_, &LinkingMachine::changed, this, &LinkingCard::refresh);
    QObject::connect(machine_, &LinkingMachine::codeCleared, code_, &QLineEdit::clear);
    // During construction this reaches LinkingCard's own empty refreshConnected(), not an
    // override. A subclass has to refresh its view itself once its widgets exist.
    refresh();
}

// The body runs before QObject deletes the children, so the machine still exists when it is
// disposed of.
LinkingCard::~LinkingCard()
{
    // Polling stops with the card; a link being made stays stored.
    machine_->dispose();
}

QWidget* LinkingCard::addSection(QVBoxLayout* parentLayout, QVBoxLayout** layout)
{
    auto* widget = new QWidget;
    *layout = new QVBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(8);
    // Gives the widget its parent as well, when the layout is already set on a widget.
    parentLayout->addWidget(widget);
    return widget;
}

QLineEdit* LinkingCard::makeCodeField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(QStringLiteral("Code"));
    field->setAccessibleName(QStringLiteral("Code"));
    field->setMaxLength(7);  // room for one separator between the two groups of digits
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont big = field->font();
    big.setPointSize(24);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    field->setFont(big);
    return field;
}

void LinkingCard::refresh()
{
    const LinkingPhase phase = machine_->phase();
    const bool busy = machine_->isBusy();
    // Read before the visibilities change, to notice the entry into the code step. isVisibleTo()
    // gives the section's own state even while the card is not on screen.
    const bool wasConfirm = confirm_->isVisibleTo(this);
    loading_->setVisible(phase == LinkingPhase::Loading);
    disconnected_->setVisible(phase == LinkingPhase::Idle);
    waiting_->setVisible(phase == LinkingPhase::Waiting);
    confirm_->setVisible(phase == LinkingPhase::Confirm);
    connected_->setVisible(phase == LinkingPhase::Linked);
    connect_->setBusy(busy);
    cancelCode_->setEnabled(!busy);
    validate_->setEnabled(!busy);
    // Only on entry: refresh() runs on each change of the machine, and taking the focus each time
    // would pull it away from whatever the user has moved to.
    if (phase == LinkingPhase::Confirm && !wasConfirm)
        code_->setFocus();
    const std::optional<QString>& message = machine_->message();
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value());
    refreshConnected();
}
