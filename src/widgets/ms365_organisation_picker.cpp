/*
 * Keeps a list of stored organisations and one selection among them, while a linking machine
 * carries the steps of making a new link. The constructor builds one section for each phase, then
 * load() fills organisations_ from the store and settles the first selection. From then on
 * handlers change selection_, missing_ and following_ or call the machine, and refresh() redraws
 * the panel from that state. Work that waits on the store or the network runs in coroutines, which
 * hold a QPointer to the panel and test it before they touch a member again. The host hears of the
 * selection through onChange_.
 */
#include "widgets/ms365_organisation_picker.h"

#include "platform/clipboard.h"
#include "platform/platform_services.h"
#include "services/ms365_api.h"
#include "ui/busy_button.h"
#include "ui/circular_progress.h"
#include "ui/material_button.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "widgets/linking_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Used for the domain warning and the linking hint, so that both look different from error_, which
// takes the error role.
const QColor kDarkOrange(0xB3, 0x5A, 0x00);

// The settings that fit the shared linking machine to this panel. They are read once, when the
// constructor creates machine_.
LinkingOptions ms365Options()
{
    LinkingOptions options;
    options.browserFailure = LinkingOptions::BrowserFailure::StayWaiting;
    options.clearCodeOnCancel = true;
    options.pollAtOnceOnResume = true;
    // The 48 hours are also written out in timeoutText below and in the small text of the waiting
    // section. Those strings do not follow this value, so the three change together.
    options.limit = 48h;
    options.limitFromStart = true;
    options.period = 4s;
    options.fastWindow = 10min;
    options.slowPeriod = 30s;
    options.hintStates = true;
    options.statusAfterCode = true;
    options.notWaitingKeepsCode = true;
    // setMailAddress() moves the choice only in the Idle phase, whereas refresh() shows the same
    // section for Idle and Linked.
    options.afterLink = LinkingPhase::Idle;
    options.disconnectOkText = QStringLiteral("Délier");
    options.disconnectNoAnswerText =
        QStringLiteral("Pas de connexion Internet : l’organisation n’a pas pu être déliée. Réessayez.");
    options.timeoutText = QStringLiteral("Lien de connexion expiré (48 heures) : recommencez.");
    options.browserText = QStringLiteral("Impossible d’ouvrir le navigateur : copiez le lien et ouvrez-le vous-même.");
    options.notAdminHint = QStringLiteral("Ce compte n’est pas administrateur Microsoft 365. Copiez le lien et "
                                          "envoyez-le à votre service informatique : il vous donnera le code affiché "
                                          "à la fin.");
    options.deniedHint = QStringLiteral("Autorisation refusée dans Microsoft 365. Rouvrez le lien pour recommencer.");
    options.unfinishedText = QStringLiteral("Organisation reliée, mais le site n’a pas répondu : fermez et rouvrez "
                                            "cette fenêtre.");
    return options;
}

// Returns a copy of the first match, or none. Unlike usable() it does not look at the screen key,
// so load() can select an organisation that the list does not offer.
std::optional<Ms365Connection> withId(const QList<Ms365Connection>& organisations, const QString& id)
{
    for (const Ms365Connection& organisation : organisations) {
        if (organisation.id == id)
            return organisation;
    }
    return std::nullopt;
}

}  // namespace

// The machine and the widgets are children of the panel and go with it. Both callbacks are kept
// for the panel's whole life, so what they capture must live at least as long.
Ms365OrganisationPicker::Ms365OrganisationPicker(std::optional<QString> chosenId, QString mail, OnChange onChange,
                                                 OnUnlink onUnlink, QWidget* parent)
    : QFrame(parent),
      machine_(new Ms365LinkingMachine(ms365Options(), this)),
      chosenId_(std::move(chosenId)),
      mail_(std::move(mail)),
      onChange_(std::move(onChange)),
      onUnlink_(std::move(onUnlink))
{
    setObjectName(QStringLiteral("ms365OrganisationPicker"));
    setStyleSheet(QStringLiteral("#ms365OrganisationPicker { background-color: #E3F2FD; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(iconLabel(QStringLiteral("business"), 22, Theme::scheme().primary, this));
    titleRow->addWidget(textLabel(QStringLiteral("Organisation Microsoft 365"), TextRole::Bold, this), 1);
    layout->addLayout(titleRow);

    // Each addSection() call points part at the layout of its new section, so the addWidget()
    // calls that follow land in the section made last.
    QVBoxLayout* part = nullptr;
    loading_ = LinkingCard::addSection(layout, &part);
    part->addWidget(new CircularProgress(32, 3, loading_), 0, Qt::AlignHCenter);

    // Idle: the organisations, and the buttons that link and unlink.
    idle_ = LinkingCard::addSection(layout, &part);
    missingLine_ = textLabel(QStringLiteral("Organisation reliée depuis un autre appareil : gardée telle quelle."),
                             TextRole::Body, idle_);
    single_ = textLabel(QString(), TextRole::Body, idle_);
    list_ = new QComboBox(idle_);
    list_->setAccessibleName(QStringLiteral("Organisation"));
    // The width comes from the minimum length of 10 characters and not from the longest label, so
    // a long organisation name does not widen the panel.
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list_->setMinimumContentsLength(10);
    explanation_ = textLabel(QString(), TextRole::Small, idle_);
    warning_ = textLabel(QString(), TextRole::Small, idle_);
    applyTextRole(warning_, TextRole::Small, kDarkOrange);
    part->addWidget(missingLine_);
    part->addWidget(single_);
    part->addWidget(list_);
    part->addWidget(explanation_);
    part->addWidget(warning_);
    auto* idleButtons = new QHBoxLayout;
    link_ = new BusyButton(QStringLiteral("Relier Microsoft 365"), QStringLiteral("link"), MaterialButton::Kind::Filled,
                           idle_);
    linkAnother_ = new MaterialButton(QStringLiteral("Relier une autre organisation"), MaterialButton::Kind::Text, idle_);
    unlink_ = new MaterialButton(QStringLiteral("Délier"), MaterialButton::Kind::Text, idle_);
    idleButtons->addWidget(link_);
    idleButtons->addWidget(linkAnother_);
    idleButtons->addWidget(unlink_);
    idleButtons->addStretch(1);
    part->addLayout(idleButtons);
    connect(link_, &QPushButton::clicked, this, &Ms365OrganisationPicker::startLinking);
    connect(linkAnother_, &QPushButton::clicked, this, &Ms365OrganisationPicker::startLinking);
    connect(unlink_, &QPushButton::clicked, this, [this] { unlink(); });
    // activated comes from the operator only, not from setCurrentIndex() in refresh(), so
    // redrawing the list does not call the host. The index counts in usable(), from which
    // refresh() fills the list: with three stored organisations of which the second has no screen
    // key, index 1 is the third.
    connect(list_, &QComboBox::activated, this, [this](int index) {
        const QList<Ms365Connection> offered = usable();
        if (index < 0 || index >= offered.size() || machine_->isBusy())
            return;
        selection_ = offered[index];
        missing_ = false;
        // A choice made by hand no longer follows the mail address, so later edits of the address
        // leave it alone.
        following_ = false;
        refresh();
        onChange_(selection_);
    });

    // Waiting for the administrator's authorisation in the browser.
    waiting_ = LinkingCard::addSection(layout, &part);
    auto* waitRow = new QHBoxLayout;
    waitRow->addWidget(new CircularProgress(16, 2, waiting_), 0, Qt::AlignTop);
    waitRow->addWidget(textLabel(QStringLiteral("Terminez dans le navigateur, avec un compte administrateur Microsoft "
                                                "365, puis revenez ici."),
                                 TextRole::Body, waiting_),
                       1);
    part->addLayout(waitRow);
    hint_ = textLabel(QString(), TextRole::Body, waiting_);
    applyTextRole(hint_, TextRole::Body, kDarkOrange);
    part->addWidget(hint_);
    part->addWidget(textLabel(QStringLiteral("Vous n’êtes pas administrateur ? « Copier le lien » et envoyez-le à "
                                             "votre service informatique : il vous donnera le code affiché à la fin "
                                             "(lien valable 48 heures)."),
                              TextRole::Small, waiting_));
    auto* waitButtons = new QHBoxLayout;
    copy_ = new MaterialButton(QStringLiteral("Copier le lien"), MaterialButton::Kind::Outlined, waiting_);
    copy_->setIconName(QStringLiteral("content_copy"));
    reopen_ = new MaterialButton(QStringLiteral("Rouvrir le lien"), MaterialButton::Kind::Text, waiting_);
    haveCode_ = new MaterialButton(QStringLiteral("J’ai le code"), MaterialButton::Kind::Text, waiting_);
    cancel_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, waiting_);
    for (MaterialButton* button : {copy_, reopen_, haveCode_, cancel_})
        waitButtons->addWidget(button);
    waitButtons->addStretch(1);
    part->addLayout(waitButtons);
    connect(copy_, &QPushButton::clicked, this, &Ms365OrganisationPicker::copyLink);
    connect(reopen_, &QPushButton::clicked, this, [this] { machine_->openLink(); });
    connect(haveCode_, &QPushButton::clicked, this, [this] { machine_->enterCodeStep(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { machine_->cancelWaiting(); });

    // The code step.
    confirm_ = LinkingCard::addSection(layout, &part);
    part->addWidget(textLabel(QStringLiteral("Dernière étape : tapez le code à 6 chiffres affiché dans le navigateur."),
                              TextRole::Body, confirm_));
    code_ = LinkingCard::makeCodeField(confirm_);
    part->addWidget(code_);
    auto* codeButtons = new QHBoxLayout;
    back_ = new MaterialButton(QStringLiteral("Retour"), MaterialButton::Kind::Text, confirm_);
    validate_ = new MaterialButton(QStringLiteral("Valider"), MaterialButton::Kind::Filled, confirm_);
    codeButtons->addWidget(back_);
    codeButtons->addStretch(1);
    codeButtons->addWidget(validate_);
    part->addLayout(codeButtons);
    connect(back_, &QPushButton::clicked, this, [this] { machine_->leaveCodeStep(); });
    connect(validate_, &QPushButton::clicked, this, [this] { machine_->sendCode(code_->text()); });
    connect(code_, &QLineEdit::returnPressed, this, [this] { machine_->sendCode(code_->text()); });

    error_ = textLabel(QString(), TextRole::Error, this);
    error_->setObjectName(QStringLiteral("error"));
    layout->addWidget(error_);

    // Changes in the machine reach the screen through this connection. Handlers that only call the
    // machine, such as startLinking(), do no refresh() of their own.
    connect(machine_, &LinkingMachine::changed, this, &Ms365OrganisationPicker::refresh);
    connect(machine_, &LinkingMachine::codeCleared, code_, &QLineEdit::clear);
    machine_->setOnLinked([this](Ms365Connection organisation) { finish(std::move(organisation)); });
    // The first drawing comes before load(), which runs until its first wait and then returns
    // here, so the panel has a consistent look while the store is being read.
    refresh();
    load();
}

// The machine is a child object, deleted only by the base class destructor, when the members of
// this class are already gone. It is therefore stopped here, while its callbacks still find a
// whole panel.
Ms365OrganisationPicker::~Ms365OrganisationPicker()
{
    // Polling stops with the panel; a link being made stays stored.
    machine_->dispose();
}

std::optional<Ms365Connection> Ms365OrganisationPicker::bestFor(const QList<Ms365Connection>& organisations,
                                                                const QString& mail)
{
    for (const Ms365Connection& organisation : organisations) {
        // The same key test as in usable(), so an organisation chosen by address is also one that
        // the list offers.
        if (!organisation.screenKey.isEmpty() && organisation.owns(mail))
            return organisation;
    }
    return std::nullopt;
}

// The organisations the operator can pick, in stored order. One without a screen key stays in
// organisations_, and load() asks for its status, which may bring the key.
QList<Ms365Connection> Ms365OrganisationPicker::usable() const
{
    QList<Ms365Connection> result;
    for (const Ms365Connection& organisation : organisations_) {
        if (!organisation.screenKey.isEmpty())
            result.append(organisation);
    }
    return result;
}

void Ms365OrganisationPicker::setMailAddress(const QString& mail)
{
    mail_ = mail;
    if (following_ && machine_->phase() == LinkingPhase::Idle) {
        const std::optional<Ms365Connection> best = bestFor(organisations_, mail_);
        // Ids are compared, with an empty one standing for no organisation, so an edit of the
        // address that leads to the same organisation does not call the host.
        const QString bestId = best ? best->id : QString();
        const QString chosenId = selection_ ? selection_->id : QString();
        if (bestId != chosenId) {
            selection_ = best;
            notifyAfterFrame();
        }
    }
    // Needed even when the choice stays the same, because the domain warning depends on mail_.
    refresh();
}

// Keeps the host from being called back inside its own call to the constructor or to
// setMailAddress(). selection_ is read when the timer fires, so the host gets the latest choice
// and not the one held when the timer was set.
void Ms365OrganisationPicker::notifyAfterFrame()
{
    // Told after the current frame, and only while the panel is still here.
    QTimer::singleShot(0, this, [this] { onChange_(selection_); });
}

// Reads the store and settles the starting choice. Without an id from the host the choice follows
// the mail address; with one, that organisation is looked up and later address changes do not move
// it.
QCoro::Task<void> Ms365OrganisationPicker::load()
{
    // The host may delete the panel while the coroutine waits. The pointer then turns null, and
    // the coroutine must end without touching a member.
    QPointer<Ms365OrganisationPicker> self(this);
    QList<Ms365Connection> stored = co_await Ms365Api::saved();
    if (!self)
        co_return;
    organisations_ = stored;
    if (!chosenId_) {
        selection_ = bestFor(organisations_, mail_);
        following_ = true;
        notifyAfterFrame();
    } else {
        selection_ = withId(organisations_, *chosenId_);
        // An id that is not stored on this device is kept as missing, and the host is not told.
        // Calling onChange_ with no organisation here would make the host drop a link made on
        // another device.
        missing_ = !selection_;
        if (selection_)
            notifyAfterFrame();
    }
    refresh();

    // Asks only about the selected organisation and those without a screen key. With A selected, B
    // having a key and C having none, A and C are asked. The calls are not awaited, so they run
    // side by side, and the loop walks the local list because their results may change
    // organisations_.
    for (const Ms365Connection& organisation : std::as_const(stored)) {
        if (organisation.screenKey.isEmpty() || (selection_ && selection_->id == organisation.id))
            refreshOrganisation(organisation);
    }
    // Comes last, so that the stored list and the choice are in place before a resumed link can
    // end in finish().
    co_await machine_->resume();
}

// Takes its own copy of the organisation, since the coroutine goes on after the loop in load() has
// moved past it. A gone organisation is removed, a connected one is updated in the store and then
// on screen, and any other answer changes nothing.
QCoro::Task<void> Ms365OrganisationPicker::refreshOrganisation(Ms365Connection organisation)
{
    QPointer<Ms365OrganisationPicker> self(this);
    const MetaResult result = co_await machine_->api().status(organisation);
    if (!self)
        co_return;
    if (Ms365Api::isGone(result)) {
        if (!co_await forgetOrganisation(organisation.id))
            co_return;
        // Only the loss of the selected organisation moves the choice. It falls back to the one
        // that owns the mail address, if there is one, and follows the address again.
        if (selection_ && selection_->id == organisation.id) {
            selection_ = bestFor(organisations_, mail_);
            following_ = true;
        }
        machine_->setMessage(QStringLiteral("L’organisation « ") + organisation.label()
                             + QStringLiteral(" » n’est plus reliée : reliez-la de nouveau."));
        // onUnlink_ is optional and calling an empty std::function throws, hence the test.
        // onChange_ is called without one, so the host must supply it.
        if (onUnlink_)
            onUnlink_(organisation.id);
        onChange_(selection_);
        co_return;
    }
    // A failed request or another state is no proof that the link is gone, so the stored
    // organisation stays as it was.
    if (result.status() != 200 || result.text("state") != QStringLiteral("connected"))
        co_return;

    const Ms365Connection updated = organisation.withStatus(result.data());
    try {
        // The store is written before the screen. If it refuses, the panel keeps showing the
        // earlier data, which matches what is stored, and only adds the message.
        co_await Ms365Api::keep(updated);
    } catch (const SecureStoreError& error) {
        if (self)
            machine_->setMessage(LinkingMachine::secureStoreMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    // organisations_ may have been replaced during the waits, so the entry is looked up again by
    // id. If it was removed meanwhile, the list stays unchanged.
    for (Ms365Connection& shown : organisations_) {
        if (shown.id == updated.id)
            shown = updated;
    }
    const bool chosen = selection_ && selection_->id == updated.id;
    // A status can bring the screen key that bestFor() missed. If the only owner of the address
    // had no key, load() chose nothing; once the key arrives, it is adopted here. This happens
    // only while nothing is selected or missing and the choice still follows the address.
    bool adopted = false;
    if (chosen) {
        selection_ = updated;
    } else if (!selection_ && !missing_ && following_ && !updated.screenKey.isEmpty() && updated.owns(mail_)) {
        selection_ = updated;
        adopted = true;
    }
    // Only an explicit false counts as a withdrawn authorisation. An absent field or another type
    // is passed over, and the type is tested first because get<bool>() would throw on it. The
    // organisation stays selected.
    if (const auto consent = result.data().find("consent");
        consent != result.data().end() && consent->is_boolean() && !consent->get<bool>()) {
        machine_->setMessage(QStringLiteral("L’administrateur Microsoft 365 de « ") + updated.label()
                             + QStringLiteral(" » a retiré l’autorisation de Vorlane Tamblorin : les écrans n’ont "
                                              "plus l’agenda. Reliez l’organisation de nouveau."));
    }
    refresh();
    // A status that does not touch the selection is redrawn but not reported to the host.
    if (chosen || adopted)
        onChange_(selection_);
}

// Called by the machine when a link is complete. The new organisation becomes the choice whatever
// the mail address is, and following_ is cleared so that the next address edit does not replace
// it.
QCoro::Task<void> Ms365OrganisationPicker::finish(Ms365Connection organisation)
{
    QPointer<Ms365OrganisationPicker> self(this);
    QList<Ms365Connection> stored = co_await Ms365Api::saved();
    if (!self)
        co_return;
    organisations_ = stored;
    // The stored entry is preferred. The one handed over by the machine serves when the store does
    // not list it.
    selection_ = withId(organisations_, organisation.id).value_or(organisation);
    missing_ = false;
    following_ = false;
    refresh();
    onChange_(selection_);
}

QCoro::Task<void> Ms365OrganisationPicker::unlink()
{
    if (!selection_)
        co_return;
    QPointer<Ms365OrganisationPicker> self(this);
    // Copied before the dialog opens, because selection_ can change while the coroutine waits and
    // the question, the request and the removal must all concern the same organisation.
    const Ms365Connection organisation = *selection_;
    const QString text = QStringLiteral("Les écrans qui affichent un agenda de « ") + organisation.label()
                         + QStringLiteral(" » ne l’afficheront plus, même après l’avoir reliée de nouveau : il faudra "
                                          "rouvrir ces éléments et renvoyer leurs programmes. L’autorisation reste "
                                          "dans Microsoft 365 : l’administrateur peut retirer l’application "
                                          "« Vorlane Tamblorin » dans Microsoft Entra (Applications d’entreprise).");
    const auto outcome =
        co_await machine_->disconnectLink(this, QStringLiteral("Délier cette organisation ?"), text, organisation);
    // With any other outcome the organisation stays stored and selected.
    if (!self || outcome != Ms365LinkingMachine::DisconnectOutcome::Forget)
        co_return;
    if (!co_await forgetOrganisation(organisation.id))
        co_return;
    // The choice follows the address again, so another stored organisation that owns the domain
    // takes over at once; otherwise nothing is selected.
    selection_ = bestFor(organisations_, mail_);
    following_ = true;
    missing_ = false;
    // Released only after the store and the selection are up to date, since refresh() enables the
    // list and the buttons from this flag.
    machine_->setBusy(false);
    machine_->setMessage(std::nullopt);
    if (onUnlink_)
        onUnlink_(organisation.id);
    onChange_(selection_);
}

QCoro::Task<bool> Ms365OrganisationPicker::forgetOrganisation(QString id)
{
    QPointer<Ms365OrganisationPicker> self(this);
    co_await Ms365Api::remove(id);
    // A false result tells the caller that the panel is gone: it must return at once and touch no
    // member.
    if (!self)
        co_return false;
    QList<Ms365Connection> stored = co_await Ms365Api::saved();
    if (!self)
        co_return false;
    organisations_ = stored;
    co_return true;
}

void Ms365OrganisationPicker::startLinking()
{
    // The copied mark belongs to one attempt, so the copy button starts again with its first
    // label.
    linkCopied_ = false;
    machine_->connectLink();
}

void Ms365OrganisationPicker::copyLink()
{
    PlatformServices::clipboard().setText(machine_->link());
    linkCopied_ = true;
    // The machine does not know of the copy, so the new label and icon need a refresh() from here.
    refresh();
}

// Sets each changing widget from the present state, whatever was shown before, so a handler only
// has to change the state and call it.
void Ms365OrganisationPicker::refresh()
{
    const LinkingPhase phase = machine_->phase();
    const bool busy = machine_->isBusy();
    const QList<Ms365Connection> offered = usable();
    // Read before the sections are switched below, to tell entering the code step from a redraw
    // within it. isVisibleTo() gives the section's own state even when the whole panel is hidden.
    const bool wasConfirm = confirm_->isVisibleTo(this);
    loading_->setVisible(phase == LinkingPhase::Loading);
    idle_->setVisible(phase == LinkingPhase::Idle || phase == LinkingPhase::Linked);
    waiting_->setVisible(phase == LinkingPhase::Waiting);
    confirm_->setVisible(phase == LinkingPhase::Confirm);

    // Idle.
    const bool missingAlone = missing_ && !selection_;
    missingLine_->setVisible(missingAlone);
    // When the chosen organisation is missing and none can be offered, only the missing line
    // stays; the list, the single line and the explanation are hidden.
    const bool listShown = !(missingAlone && offered.isEmpty());
    // One offered organisation that is also the selection shows as a plain line. One that is not
    // selected still needs the list to be picked, and so do two or more.
    const bool onlyTheSelection = offered.size() == 1 && selection_ && offered.first().id == selection_->id;
    single_->setVisible(listShown && onlyTheSelection);
    single_->setText(QStringLiteral("✔ ") + (selection_ ? selection_->label() : QString()));
    list_->setVisible(listShown && !onlyTheSelection && !offered.isEmpty());
    list_->setEnabled(!busy);
    list_->clear();
    // Stays at -1 when nothing is selected or the selection has no screen key; the box then shows
    // its placeholder.
    int current = -1;
    for (int i = 0; i < offered.size(); ++i) {
        list_->addItem(offered[i].label());
        if (selection_ && offered[i].id == selection_->id)
            current = i;
    }
    list_->setPlaceholderText(missing_ ? QStringLiteral("Ou choisir une organisation reliée ici")
                                       : QStringLiteral("Choisir l’organisation"));
    list_->setCurrentIndex(current);
    explanation_->setVisible(listShown && offered.isEmpty());
    explanation_->setText(QStringLiteral("Une seule fois par organisation : l’administrateur Microsoft 365 du client "
                                         "relie Vorlane Tamblorin (connexion avec son compte professionnel, puis "
                                         "« Accepter »). Le site ")
                          + WebServiceClient::siteInText()
                          + QStringLiteral(" garde cette connexion ; aucun mot de passe n’est demandé ici."));
    // Warns only when the comparison means something: the address has an @ and the organisation's
    // domains are known. An empty domain list gives no warning.
    const bool outsideDomains = selection_ && mail_.contains(QLatin1Char('@')) && !selection_->owns(mail_)
                                && !selection_->domains.isEmpty();
    warning_->setVisible(outsideDomains);
    if (outsideDomains) {
        // Names at most three domains to keep the line short: of five, the first three.
        warning_->setText(QStringLiteral("Attention : l’adresse n’est pas dans un domaine de cette organisation (")
                          + QStringList(selection_->domains.mid(0, 3)).join(QStringLiteral(", ")) + QStringLiteral(")."));
    }
    // The filled button shows only when linking is the one thing to do. Once there is something to
    // choose or a missing organisation, the quieter text button replaces it.
    const bool textButton = !offered.isEmpty() || missingAlone;
    link_->setVisible(!textButton);
    link_->setBusy(busy);
    linkAnother_->setVisible(textButton);
    linkAnother_->setText(missingAlone ? QStringLiteral("Relier ici") : QStringLiteral("Relier une autre organisation"));
    linkAnother_->setEnabled(!busy);
    unlink_->setVisible(selection_.has_value());
    unlink_->setEnabled(!busy);

    // Waiting and the code step.
    hint_->setText(machine_->hint());
    hint_->setVisible(!machine_->hint().isEmpty());
    copy_->setText(linkCopied_ ? QStringLiteral("Lien copié") : QStringLiteral("Copier le lien"));
    copy_->setIconName(linkCopied_ ? QStringLiteral("check") : QStringLiteral("content_copy"));
    back_->setEnabled(!busy);
    validate_->setEnabled(!busy);
    // Focus moves only on entering the step. Later redraws, such as those for busy or an error,
    // leave it where the operator put it.
    if (phase == LinkingPhase::Confirm && !wasConfirm)
        code_->setFocus();

    const std::optional<QString>& error = machine_->message();
    error_->setText(error.value_or(QString()));
    error_->setVisible(error.has_value());
}
