/*
 * Builds the settings page of the legal board editor and keeps it in step with the board being
 * edited. The constructor creates the controls once; their handlers pass the editor a small
 * function that sets one field of the board. refresh() goes the other way: it reads the board from
 * the editor and sets selection, visibility and the notes that depend on it, so it has to run
 * before the page shows real values. The idle message is the exception: its text lives in a line
 * edit obtained from the editor, and this page only hosts it and counts its characters.
 */
#include "editors/legal_board/legal_settings_tab.h"

#include "editors/legal_board/legal_alerts_screen.h"
#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_choice_button.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_mail_settings_screen.h"
#include "ui/choice_chip.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/switch_row.h"
#include "ui/text_label.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A large choice: a rounded block with a radio mark, a title and a grey
// explanation; the whole block reacts to a click (or Space).
class ChoiceTile : public LegalChoiceButton {
public:
    // The title and explanation are child labels rather than the button's own text, so size,
    // accessibility and mouse handling, which a button would normally derive from its text, are
    // set up by hand here and in the overrides below.
    ChoiceTile(const QString& title, const QString& explanation, QWidget* parent) : LegalChoiceButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Without these two calls a screen reader would find a button with no text of its own.
        setAccessibleName(title);
        setAccessibleDescription(explanation);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        mark_ = new QLabel(this);
        mark_->setFixedSize(24, 24);
        row->addWidget(mark_, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* heading = textLabel(title, TextRole::Semibold, this);
        heading->setObjectName(QStringLiteral("title"));
        texts->addWidget(heading);
        texts->addWidget(legalNote(explanation, this));
        row->addLayout(texts, 1);
        // A label would otherwise be the widget under the pointer; made transparent, it lets the
        // press reach the tile. The loop must stay after the last label is created, since it
        // covers only the children that exist at that moment.
        for (QLabel* label : findChildren<QLabel*>())
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Bound to toggled rather than clicked, so the mark also follows a state set from code.
        connect(this, &QAbstractButton::toggled, this, [this] { restyle(); });
        // No toggled signal has fired yet, so the first mark is drawn explicitly.
        restyle();
    }
    // The layout decides the size, because the button itself has no text to measure.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    // Lets the surrounding column give the tile more height when its width shrinks and the layout
    // needs it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layout()->heightForWidth(width); }

protected:
    // Draws the whole block without calling the base class, so no native button frame appears; the
    // labels are child widgets and paint themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres a one-pixel pen on the pixel grid: for a width of 100 the
        // outline runs from 0.5 to 99.5 and its stroke covers exactly 0 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        if (isChecked())
            p.fillPath(path, QColor(0xEE, 0xF5, 0xFB));
        // Colour tells the checked state and thickness tells keyboard focus, so the two remain
        // distinguishable when they occur together.
        p.strokePath(path, QPen(isChecked() ? QColor(0x2C, 0x63, 0x8A) : QColor(0xD5, 0xDE, 0xE5), hasFocus() ? 2 : 1));
    }

private:
    // The mark is a pixmap and has to be made again for each state, at the screen's pixel ratio so
    // that it stays sharp. The fill and border are read from isChecked() in paintEvent(), hence
    // the update().
    void restyle()
    {
        mark_->setPixmap(MaterialIcons::pixmap(isChecked() ? QStringLiteral("radio_button_checked")
                                                           : QStringLiteral("radio_button_unchecked"),
                                               isChecked() ? QColor(0x2C, 0x63, 0x8A) : QColor(0, 0, 0, 115), 24,
                                               devicePixelRatioF()));
        update();
    }
    QLabel* mark_;
};

QLabel* plain(const QString& text, QWidget* parent)
{
    return textLabel(text, TextRole::Body, parent);
}

}  // namespace

// Nothing here selects a chip or tile or applies the board's values; that is left to refresh().
// The editor's message field must already exist and hold its stored text, because its length limit
// is computed below.
LegalSettingsTab::LegalSettingsTab(LegalBoardEditorScreen* editor) : editor_(editor)
{
    setObjectName(QStringLiteral("settingsTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);

    column->addWidget(legalSection(QStringLiteral("Écran public"), this));
    column->addWidget(plain(QStringLiteral("Retour à l'accueil sans toucher l'écran après :"), this));
    auto* returns = new QWidget(this);
    auto* returnFlow = new FlowLayout(returns);
    returnFlow->setContentsMargins(0, 0, 0, 0);
    // Each chip is kept with its value so that refresh() and returnChip() can find it again. A
    // board holding another value, say 75, simply shows no chip selected and keeps 75 until one is
    // clicked.
    for (int seconds : {60, 90, 120, 180}) {
        auto* chip = new ChoiceChip(QString::number(seconds) + QStringLiteral(" s"), {}, returns);
        returnFlow->addWidget(chip);
        returnChips_.append({seconds, chip});
        // The value is captured by copy because the loop variable is gone when the click comes.
        connect(chip, &QPushButton::clicked, this,
                [this, seconds] { editor_->changed([seconds](LegalBoardConfig& b) { b.inactivitySec = seconds; }); });
    }
    column->addWidget(returns);

    column->addWidget(legalSection(QStringLiteral("Mode veille"), this));
    column->addWidget(plain(QStringLiteral("Sans contact pendant :"), this));
    auto* idles = new QWidget(this);
    auto* idleFlow = new FlowLayout(idles);
    idleFlow->setContentsMargins(0, 0, 0, 0);
    // Zero stands for never: it is stored like the other delays, and refresh() hides the idle
    // options for it.
    for (int minutes : {0, 2, 5, 10, 15, 30}) {
        auto* chip = new ChoiceChip(minutes == 0 ? QStringLiteral("Jamais") : QString::number(minutes) + QStringLiteral(" min"),
                                    {}, idles);
        idleFlow->addWidget(chip);
        idleChips_.append({minutes, chip});
        connect(chip, &QPushButton::clicked, this,
                [this, minutes] { editor_->changed([minutes](LegalBoardConfig& b) { b.idleSwitchMin = minutes; }); });
    }
    column->addWidget(idles);
    column->addWidget(legalNote(QStringLiteral("Après ce délai, la borne passe aux autres éléments du même programme "
                                               "(Météo, photos, vidéos…), chacun avec sa durée. Un toucher sur l'écran "
                                               "ramène tout de suite à l'accueil de l'Affichage légal. Ajoutez ces "
                                               "éléments au programme qui contient l'Affichage légal ; seul, il reste "
                                               "toujours affiché."),
                                this));

    // Groups what matters only when an idle delay is set, so that refresh() can hide it all with
    // one call. Hiding keeps the message text and the loop choice.
    idleBox_ = new QWidget(this);
    auto* idleColumn = new QVBoxLayout(idleBox_);
    idleColumn->setContentsMargins(0, 8, 0, 0);
    idleColumn->addWidget(plain(QStringLiteral("Après le contenu :"), idleBox_));
    auto* loops = new QWidget(idleBox_);
    auto* loopFlow = new FlowLayout(loops);
    loopFlow->setContentsMargins(0, 0, 0, 0);
    // Two chips for one flag: neither switches the other off here; refresh() sets them to opposite
    // states from idleLoop.
    loopOff_ = new ChoiceChip(QStringLiteral("Revient seule à l'accueil tactile"), {}, loops);
    loopOn_ = new ChoiceChip(QStringLiteral("En boucle jusqu'à un toucher"), {}, loops);
    loopFlow->addWidget(loopOff_);
    loopFlow->addWidget(loopOn_);
    connect(loopOff_, &QPushButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.idleLoop = false; }); });
    connect(loopOn_, &QPushButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.idleLoop = true; }); });
    idleColumn->addWidget(loops);
    loopNote_ = legalNote(QString(), idleBox_);
    loopNote_->setObjectName(QStringLiteral("loopNote"));
    idleColumn->addWidget(loopNote_);
    auto* messageCaption = new QLabel(QStringLiteral("Message en bas de l'écran pendant la veille"), idleBox_);
    messageCaption->setTextFormat(Qt::PlainText);
    idleColumn->addWidget(messageCaption);
    // The editor supplies this field, but once reparented it belongs to idleBox_ and is destroyed
    // with it.
    QLineEdit* message = editor_->idleMessageField();
    message->setParent(idleBox_);
    // setMaxLength() cuts text that is too long, so the limit grows to fit: 95 stored characters
    // give a limit of 95, while 50 give 80.
    message->setMaxLength(std::max(80, int(message->text().size())));  // a longer stored message is kept whole
    message->setAccessibleName(QStringLiteral("Message en bas de l'écran pendant la veille"));
    // setParent() hides a widget, so it must be shown again; whether it is really visible then
    // depends on idleBox_.
    message->show();
    messageCaption->setBuddy(message);
    idleColumn->addWidget(message);
    auto* helpRow = new QHBoxLayout;
    helpRow->addWidget(legalNote(QStringLiteral("Affiché à la place du bandeau d'actualités. Vide : pas de message."),
                                 idleBox_),
                       1);
    counter_ = legalNote(QString(), idleBox_);
    counter_->setObjectName(QStringLiteral("counter"));
    helpRow->addWidget(counter_, 0, Qt::AlignTop);
    idleColumn->addLayout(helpRow);
    // The text stays in the field, so there is no board value to change, only the dirty mark and
    // the counter. textChanged also fires when code sets the text. The tab's refresh() never
    // writes to this field, so the cursor stays put and the signal does not loop.
    connect(message, &QLineEdit::textChanged, this, [this] {
        editor_->markDirty();
        editor_->refresh(LegalBoardEditorScreen::Tab::Settings);  // the counter
    });
    column->addWidget(idleBox_);

    column->addWidget(legalSection(QStringLiteral("Fin d'affichage des documents"), this));
    autoTile_ = new ChoiceTile(
        QStringLiteral("Retirer automatiquement le document de la borne après son dernier jour d'affichage "
                       "(recommandé)"),
        QStringLiteral("Dans l'appli, il reste marqué « Retiré » (trace de l'affichage) jusqu'à ce que vous le "
                       "supprimiez."),
        this);
    keepTile_ = new ChoiceTile(QStringLiteral("Le laisser affiché jusqu'à ce que je le supprime moi-même"),
                               QStringLiteral("La borne continue de l'afficher. L'appli le signale « À retirer », en "
                                              "orange, dans l'onglet Documents."),
                               this);
    // Both tiles write the same flag, keepExpired, with opposite values.
    connect(autoTile_, &QAbstractButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.keepExpired = false; }); });
    connect(keepTile_, &QAbstractButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.keepExpired = true; }); });
    column->addWidget(autoTile_);
    column->addWidget(keepTile_);

    column->addWidget(legalSection(QStringLiteral("Envoi par e-mail"), this));
    email_ = new SwitchRow(QStringLiteral("Bouton « Recevoir par e-mail »"),
                           QStringLiteral("Le public reçoit le document dans sa boîte e-mail, envoyé par la messagerie de "
                                          "la mairie."),
                           this);
    email_->setContentPadding(0);
    // toggled also fires when setChecked() changes the state, which is why refresh() blocks this
    // switch's signals while setting it.
    connect(email_, &QAbstractButton::toggled, this,
            [this](bool on) { editor_->changed([on](LegalBoardConfig& b) { b.emailEnabled = on; }); });
    column->addWidget(email_);
    mailBox_ = new QWidget(this);
    auto* mailColumn = new QVBoxLayout(mailBox_);
    mailColumn->setContentsMargins(0, 0, 0, 0);
    mailButton_ = new MaterialButton(QStringLiteral("Réglages de la messagerie des bornes"),
                                     MaterialButton::Kind::Outlined, mailBox_);
    mailButton_->setIconName(QStringLiteral("mail"));
    connect(mailButton_, &QPushButton::clicked, this, [this] { LegalMailSettingsScreen::open(editor_); });
    mailColumn->addWidget(mailButton_, 0, Qt::AlignLeft);
    mailColumn->addWidget(legalNote(QStringLiteral("Les réglages (serveur, adresse, mot de passe) sont envoyés une fois à "
                                                   "chaque borne et gardés chiffrés dans la borne : ils ne font pas "
                                                   "partie du programme. Le bouton n'apparaît que sur les bornes "
                                                   "réglées."),
                                    mailBox_));
    column->addWidget(mailBox_);

    column->addWidget(legalSection(QStringLiteral("Alertes en cas de panne"), this));
    alertsButton_ = new MaterialButton(QStringLiteral("Alertes en cas de panne"), MaterialButton::Kind::Outlined, this);
    alertsButton_->setIconName(QStringLiteral("notifications_active"));
    // The commune name is read at the moment of the click, so the screen receives what the field
    // holds then, without surrounding spaces and possibly empty.
    connect(alertsButton_, &QPushButton::clicked, this,
            [this] { LegalAlertsScreen::open(editor_, editor_->communeField()->text().trimmed()); });
    column->addWidget(alertsButton_, 0, Qt::AlignLeft);
    column->addWidget(legalNote(QStringLiteral("Le site Vorlane prévient le service informatique par e-mail si une borne "
                                               "ne répond plus (coupure, panne, débranchement), puis quand elle repart. "
                                               "Réglage borne par borne, hors programme."),
                                this));
    column->addSpacing(16 - column->spacing());  // 16 in all: the column's spacing follows the spacer
    column->addWidget(legalNote(QStringLiteral("La borne s'adapte toute seule au portrait et au paysage. Les documents "
                                               "restent consultables sans Internet ; chacun disparaît de la borne le "
                                               "lendemain de son dernier jour d'affichage."),
                                this));
    // Takes up spare height, so the sections stay packed at the top of a tall window.
    column->addStretch(1);
}

// True gives the tile that keeps expired documents, the same sense as keepExpired.
QAbstractButton* LegalSettingsTab::expiryTile(bool keep) const
{
    return keep ? keepTile_ : autoTile_;
}

// Null when no chip offers that delay: 90 finds one, 75 does not, so callers have to check.
ChoiceChip* LegalSettingsTab::returnChip(int seconds) const
{
    for (const auto& [value, chip] : returnChips_) {
        if (value == seconds)
            return chip;
    }
    return nullptr;
}

// Here 0 is a valid argument and returns the chip for never; a delay not on offer, such as 7,
// gives null.
ChoiceChip* LegalSettingsTab::idleChip(int minutes) const
{
    for (const auto& [value, chip] : idleChips_) {
        if (value == minutes)
            return chip;
    }
    return nullptr;
}

// Only copies state from the board to the widgets, so it can be called again at any time after
// construction.
void LegalSettingsTab::refresh()
{
    const LegalBoardConfig& board = editor_->board();
    // Every chip is compared, so the previous selection is cleared in the same pass and at most
    // one stays selected.
    for (const auto& [value, chip] : returnChips_)
        chip->setSelected(value == board.inactivitySec);
    for (const auto& [value, chip] : idleChips_)
        chip->setSelected(value == board.idleSwitchMin);
    // Tests the stored delay, not the chips: a delay of 7 selects no chip but still shows the idle
    // options.
    idleBox_->setVisible(board.idleSwitchMin > 0);
    loopOff_->setSelected(!board.idleLoop);
    loopOn_->setSelected(board.idleLoop);
    loopNote_->setText(board.idleLoop
                           ? QStringLiteral("Le contenu tourne sans s'arrêter : l'Affichage légal ne revient que "
                                            "lorsque quelqu'un touche l'écran.")
                           : QStringLiteral("Après un tour du contenu, la borne revient d'elle-même à l'Affichage "
                                            "légal, puis repart après le délai."));
    // Counts in the same units as the field's length limit, and may read 95/80 for a longer stored
    // message.
    counter_->setText(QString::number(editor_->idleMessageField()->text().size()) + QStringLiteral("/80"));
    autoTile_->setChosen(!board.keepExpired);
    keepTile_->setChosen(board.keepExpired);
    {
        // Without the blocker, setChecked() would emit toggled and send the board's own value back
        // through changed() as if the user had edited it. The braces end the block right after the
        // call, so later clicks are reported.
        const QSignalBlocker block(email_);
        email_->setChecked(board.emailEnabled);
    }
    // The mail server settings are offered only while the e-mail button is enabled; hiding them
    // changes nothing that is stored.
    mailBox_->setVisible(board.emailEnabled);
}
