/*
 * Edits the settings of a module that shows an establishment's latest Facebook, Instagram or
 * TikTok posts. The constructor reads stored settings into members and starts load(), which
 * fetches the linked accounts and fits the source to them. refresh() rebuilds the body for one of
 * three states: loading, no usable account, or the form. The form's controls write straight into
 * the members, from which save() makes the item. filledIn_ is the snapshot that tells whether the
 * operator has changed something.
 */
#include "editors/social_feed_dialog.h"

#include "editors/item_editor_dialog.h"

#include "models/module_items.h"
#include "platform/secure_store.h"
#include "services/meta_api.h"
#include "services/tiktok_api.h"
#include "ui/choice_chip.h"
#include "ui/circular_progress.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/retire_widget.h"
#include "ui/switch_row.h"
#include "ui/text_label.h"
#include "widgets/social_accounts_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Json = nlohmann::ordered_json;

// Gives nothing for a missing value or one that is not a number, so the caller chooses the
// default. Other numbers are cut to whole ones and held in the range: with 1 to 10, 7.9 reads as 7
// and 99 as 10.
std::optional<int> numberAt(const Json& cfg, const char* key, int low, int high)
{
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    // Clamped while still a double, because converting a double beyond the range of int is
    // undefined.
    return int(std::clamp(std::trunc(value), double(low), double(high)));
}

// Only a real JSON true or false counts; 1 or "true" gives nothing, and the caller's default
// applies.
std::optional<bool> boolAt(const Json& cfg, const char* key)
{
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// A slider with its heading line; the operator's moves snap to the steps, a
// stored value between them stays until it is moved.
QSlider* addSlider(QVBoxLayout* layout, QWidget* parent, int low, int high, int step, int value,
                   std::function<QString(int)> heading, std::function<QString(int)> valueLabel,
                   std::function<void(int)> onChange)
{
    QLabel* label = textLabel(heading(value), TextRole::Body, parent);
    layout->addWidget(label);
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // The range must precede the value: a QSlider starts with 0 to 99, so a stored 120 would be
    // cut to 99.
    slider->setRange(low, high);
    slider->setSingleStep(step);
    slider->setPageStep(step);
    // Set before the connection below, so opening the form neither snaps a stored 12 to a step nor
    // reports it as a change.
    slider->setValue(value);
    slider->setToolTip(valueLabel(value));
    slider->setAccessibleName(heading(value));
    QObject::connect(slider, &QSlider::valueChanged, slider, [=](int moved) {
        // Steps are counted from `low`: with low 5 and step 5, a move to 13 is 1.6 steps, rounded
        // to 2, and gives 15. The clamp keeps the rounded value inside the range.
        const int snapped = std::clamp(low + int(std::lround(double(moved - low) / step)) * step, low, high);
        if (snapped != moved) {
            // Setting the snapped value emits valueChanged again, and that nested call updates the
            // texts and calls onChange. Returning here keeps the outer call from reporting the
            // move a second time.
            slider->setValue(snapped);
            return;
        }
        label->setText(heading(snapped));
        slider->setToolTip(valueLabel(snapped));
        slider->setAccessibleName(heading(snapped));
        onChange(snapped);
    });
    layout->addWidget(slider);
    return slider;
}

SwitchRow* addSwitch(QVBoxLayout* layout, QWidget* parent, const QString& title, const QString& subtitle, bool on,
                     std::function<void(bool)> onToggle)
{
    auto* row = new SwitchRow(title, subtitle, parent);
    row->setContentPadding(0);
    // Checked before the connection, so the starting state does not call onToggle.
    row->setChecked(on);
    QObject::connect(row, &QAbstractButton::toggled, row, std::move(onToggle));
    layout->addWidget(row);
    return row;
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> SocialFeedDialog::show(QWidget* context, std::optional<PlaylistItem> initial)
{
    return awaitResult(new SocialFeedDialog(std::move(initial), context),
                       [](SocialFeedDialog* dialog) { return dialog->result(); });
}

SocialFeedDialog::SocialFeedDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : QDialog(parent), initial_(std::move(initial))
{
    setObjectName(QStringLiteral("socialFeedDialog"));
    setModal(true);
    const bool editing = initial_.has_value();
    setWindowTitle(editing ? QStringLiteral("Modifier « Mes publications »") : QStringLiteral("Mes publications"));

    // A new item starts from an empty object, so the reads below all fall back to their defaults.
    cfg_ = initial_ ? initial_->serviceConfig() : Json::object();
    const auto sourceIt = cfg_.find("source");
    if (sourceIt != cfg_.end() && sourceIt->is_string()) {
        const QString stored = QString::fromStdString(sourceIt->get<std::string>());
        static const QStringList sources{QStringLiteral("facebook"), QStringLiteral("instagram"),
                                         QStringLiteral("both"), QStringLiteral("tiktok")};
        // An unknown stored source is ignored and source_ keeps its initial value; load() later
        // fits it to the accounts.
        if (sources.contains(stored))
            source_ = stored;
    }
    count_ = numberAt(cfg_, "count", 1, 10).value_or(3);
    perPost_ = numberAt(cfg_, "perPost", 5, 60).value_or(10);
    // Needs perPost_ read first. Without a stored value, videos get at least 20 seconds, or the
    // time of a post if that is longer: 10 gives 20, 45 gives 45.
    perVideo_ = numberAt(cfg_, "perVideo", 5, 120).value_or(std::max(perPost_, 20));
    showText_ = boolAt(cfg_, "showText").value_or(true);
    video_ = boolAt(cfg_, "video").value_or(true);
    light_ = boolAt(cfg_, "light").value_or(false);
    sound_ = boolAt(cfg_, "sound").value_or(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(windowTitle(), this);
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title->setFont(f);
    layout->addWidget(title);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, this);
    save_ = new MaterialButton(editing ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter"),
                               MaterialButton::Kind::Filled, this);
    save_->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    setFixedWidth(480 + 48);
    resize(480 + 48, 640);

    // Must precede load(), which compares the current settings with this snapshot before its first
    // wait.
    filledIn_ = settingsNow();
    refresh();
    load();
}

// Save is possible only when the chosen source has its account: TikTok needs the TikTok link,
// another source needs a Meta link with a page. Nothing is ready while accounts are loading.
bool SocialFeedDialog::isReady() const
{
    if (loading_)
        return false;
    if (source_ == QLatin1String("tiktok"))
        return tiktok_.has_value();
    return !source_.isEmpty() && meta_ && meta_->page;
}

int SocialFeedDialog::total() const
{
    // Counts the longer of the two times for each post, as it is not known here which posts are
    // videos. With 3 posts, 10 s per post and 20 s per video the total is 60 s, or 30 s with
    // videos off.
    const int perItem = video_ && perVideo_ > perPost_ ? perVideo_ : perPost_;
    return std::clamp(perItem * count_, 5, 3600);
}

// Maps a wanted source to one the linked accounts can serve. With TikTok alone, "both" becomes
// "tiktok"; with a page lacking Instagram, "instagram" becomes "facebook"; with a page that has
// it, an empty source becomes "both". With no account at all the source is returned unchanged.
QString SocialFeedDialog::fitSource(const QString& source) const
{
    if (source == QLatin1String("tiktok") && tiktok_)
        return source;
    if (!meta_ || !meta_->page)
        return tiktok_ ? QStringLiteral("tiktok") : source;
    if (source == QLatin1String("facebook") || !meta_->page->hasInstagram)
        return QStringLiteral("facebook");
    if (source == QLatin1String("instagram"))
        return source;
    return QStringLiteral("both");
}

SocialFeedDialog::Settings SocialFeedDialog::settingsNow() const
{
    // The values are matched by position, so their order must follow the fields of Settings; two
    // neighbouring switches swapped by mistake would still compile.
    return {source_, count_, perPost_, perVideo_, showText_, light_, video_, sound_};
}

bool SocialFeedDialog::hasUnsavedChanges() const
{
    // Once save() has set result_, or the dialog is hidden, there is nothing left to warn about.
    return isVisible() && !result_ && settingsNow() != filledIn_;
}

QString SocialFeedDialog::unsavedChangesText() const
{
    return ItemEditorDialog::unsavedChangesTextOf(windowTitle());
}

QCoro::Task<void> SocialFeedDialog::load()
{
    // The dialog can be destroyed during any wait below, so each one is followed by a test of this
    // pointer before a member is touched.
    QPointer<SocialFeedDialog> self(this);
    // Taken before the first wait. It is true for the constructor's call, but false after
    // openSettings() if the operator had already edited the form; the snapshot then stays, and
    // those edits still count as unsaved.
    const bool untouched = settingsNow() == filledIn_;
    std::optional<MetaConnection> meta = co_await MetaApi::saved();
    if (!self)
        co_return;
    if (meta) {
        MetaApi api;
        const MetaApi::Refreshed refreshed = co_await api.refresh(*meta);
        if (!self)
            co_return;
        // From here on the link returned by the refresh replaces the saved one.
        meta = refreshed.link;
    }

    std::optional<TikTokConnection> tiktok = co_await TikTokApi::saved();
    if (!self)
        co_return;
    if (tiktok) {
        TikTokApi api;
        const TikTokApi::Refreshed refreshed = co_await api.refresh(*tiktok);
        if (!self)
            co_return;
        tiktok = refreshed.link;
    }

    // A Meta link without a page has nothing to show, so it is treated as no link.
    meta_ = meta && meta->page ? meta : std::nullopt;
    // A TikTok account that may not list its videos is dropped too, but noListRight_ remembers it
    // so that the texts can ask for the missing permission.
    tiktok_ = tiktok && tiktok->canList ? tiktok : std::nullopt;
    noListRight_ = tiktok && !tiktok->canList;
    loading_ = false;
    // Needs both accounts settled above, and must come before refresh(), which marks the chosen
    // chip from source_.
    source_ = fitSource(source_);
    // The source fitted to the accounts is the dialog's doing.
    if (untouched)
        filledIn_ = settingsNow();
    refresh();
}

QCoro::Task<void> SocialFeedDialog::openSettings()
{
    QPointer<SocialFeedDialog> self(this);
    co_await openSocialAccountsPage(this);
    // The dialog may have been destroyed or closed while the accounts page was open.
    if (!self || !isVisible())
        co_return;
    // Shows the spinner and disables Save until the accounts are read again. The settings edited
    // so far stay in the members and return with the form.
    loading_ = true;
    refresh();
    co_await load();
}

void SocialFeedDialog::save()
{
    if (!isReady())
        return;
    // The Instagram name stays empty for TikTok; for the other sources it is copied from the page,
    // whichever of them is chosen.
    QString connection;
    QString pageName;
    QString instagram;
    if (source_ == QLatin1String("tiktok") && tiktok_) {
        connection = tiktok_->id;
        pageName = tiktok_->name.isEmpty() ? QStringLiteral("Compte TikTok") : tiktok_->name;
    } else {
        if (!meta_ || !meta_->page)
            return;
        connection = meta_->id;
        pageName = meta_->page->name;
        instagram = meta_->page->instagram;
    }
    // Built anew rather than from cfg_, so a setting added to the dialog must be written here as
    // well as read in the constructor.
    Json settings = Json::object();
    settings["connection"] = connection.toStdString();
    settings["source"] = source_.toStdString();
    settings["count"] = count_;
    settings["perPost"] = perPost_;
    settings["showText"] = showText_;
    settings["light"] = light_;
    settings["pageName"] = pageName.toStdString();
    settings["instagram"] = instagram.toStdString();
    settings["video"] = video_;
    // Sound is stored as off when videos are off, even if its switch was on before it was hidden.
    settings["sound"] = video_ && sound_;
    // Stored even with videos off, so the chosen time is there again when they are switched back
    // on.
    settings["perVideo"] = perVideo_;
    // The item's duration is the computed total. result_ must be set before accept(), because
    // hasUnsavedChanges() looks at it.
    result_ = serviceModuleItem(settings, total(), initial_, QStringLiteral("social_feed"));
    accept();
}

void SocialFeedDialog::refresh()
{
    // The old body goes first; each branch below then puts its own widget in content_, for the
    // next call to retire.
    retireWidget(content_);
    save_->setEnabled(isReady());
    if (loading_) {
        auto* box = new QWidget(this);
        box->setFixedHeight(120);
        auto* l = new QVBoxLayout(box);
        l->addWidget(new CircularProgress(40, 4, box), 0, Qt::AlignCenter);
        content_ = box;
        body_->addWidget(box);
        box->show();
        return;
    }
    // Reached when loading found no usable account. The only way on is the accounts page, after
    // which openSettings() loads again.
    if (!meta_ && !tiktok_) {
        auto* box = new QWidget(this);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        l->addWidget(textLabel(noListRight_ ? QStringLiteral("TikTok est relié sans l’autorisation d’afficher vos "
                                                             "vidéos : déconnectez-le puis reconnectez-le dans « "
                                                             "Réseaux sociaux », ou reliez votre Page Facebook.")
                                            : QStringLiteral("Reliez d’abord la Page Facebook de votre établissement "
                                                             "(et son Instagram) ou votre compte TikTok dans « "
                                                             "Réseaux sociaux »."),
                               TextRole::Body, box));
        auto* open = new MaterialButton(QStringLiteral("Ouvrir « Réseaux sociaux »"), MaterialButton::Kind::Filled,
                                        box);
        open->setIconName(QStringLiteral("link"));
        connect(open, &QPushButton::clicked, this, [this] { openSettings(); });
        l->addWidget(open, 0, Qt::AlignLeft);
        l->addStretch(1);
        content_ = box;
        body_->addWidget(box);
        box->show();
        return;
    }
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 8, 0);
    l->setSpacing(10);
    buildForm(box, l);
    l->addStretch(1);
    // The scroll area takes ownership of the box, which was created without a parent.
    area->setWidget(box);
    content_ = area;
    body_->addWidget(area);
    area->show();
}

void SocialFeedDialog::buildForm(QWidget* box, QVBoxLayout* layout)
{
    // Controls that change what is shown redraw the form after their click.
    const auto later = [this] { QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection); };
    const std::optional<MetaPage> page = meta_ ? meta_->page : std::nullopt;

    layout->addWidget(textLabel(QStringLiteral("L’écran affiche vos dernières publications, l’une après l’autre, et "
                                               "les met à jour toutes les heures."),
                                TextRole::Body, box));
    layout->addWidget(textLabel(QStringLiteral("Publications de"), TextRole::Semibold, box));
    auto* chipsRow = new QWidget(box);
    auto* chips = new FlowLayout(chipsRow);
    // Sources without their account stay visible but disabled; the two that involve Instagram need
    // a page with Instagram linked.
    const struct {
        QString label;
        QString value;
        bool offered;
    } choices[] = {
        {QStringLiteral("Facebook"), QStringLiteral("facebook"), page.has_value()},
        {QStringLiteral("Instagram"), QStringLiteral("instagram"), page && page->hasInstagram},
        {QStringLiteral("Facebook et Instagram"), QStringLiteral("both"), page && page->hasInstagram},
        {QStringLiteral("TikTok"), QStringLiteral("tiktok"), tiktok_.has_value()},
    };
    for (const auto& choice : choices) {
        auto* chip = new ChoiceChip(choice.label, QString(), chipsRow);
        chip->setSelected(source_ == choice.value);
        chip->setEnabled(choice.offered);
        const QString value = choice.value;
        // The source changes at once but the redraw is queued, because refresh() retires the very
        // chip whose click is being handled.
        connect(chip, &QPushButton::clicked, this, [this, value, later] {
            source_ = value;
            later();
        });
        chips->addWidget(chip);
    }
    layout->addWidget(chipsRow);

    QString about;
    if (source_ == QLatin1String("tiktok") && tiktok_) {
        about = QStringLiteral("Compte TikTok « ")
                + (tiktok_->name.isEmpty() ? QStringLiteral("Compte TikTok") : tiktok_->name)
                + QStringLiteral(" » : l’écran montre chaque vidéo, son texte et sa date. Il faut le Player n° 48 ou "
                                 "plus récent sur l’écran.");
    } else if (page) {
        about = page->hasInstagram ? QStringLiteral("Page « ") + page->name + QStringLiteral(" » · Instagram @")
                                         + page->instagram
                                   : QStringLiteral("Page « ") + page->name
                                         + QStringLiteral(" » (pas d’Instagram relié)");
    }
    layout->addWidget(textLabel(about, TextRole::Muted, box));

    // Offers to link the missing side. Without a page the text asks for Facebook, so the TikTok
    // wordings appear only when the page is there.
    if (!page || !tiktok_) {
        const QString text = !page         ? QStringLiteral("Relier aussi Facebook et Instagram")
                             : noListRight_ ? QStringLiteral("TikTok : autoriser l’affichage de vos vidéos")
                                            : QStringLiteral("Relier aussi TikTok");
        auto* link = new MaterialButton(text, MaterialButton::Kind::Text, box);
        connect(link, &QPushButton::clicked, this, [this] { openSettings(); });
        layout->addWidget(link, 0, Qt::AlignLeft);
    }

    const auto durationText = [this] {
        return video_ ? QStringLiteral("Durée dans le programme : ") + QString::number(total())
                            + QStringLiteral(" s au plus (l’écran passe à la suite dès que toutes les publications "
                                             "sont passées).")
                      : QStringLiteral("Durée totale dans le programme : ") + QString::number(total())
                            + QStringLiteral(" s");
    };
    // The sliders update the duration line, made now and placed at the end.
    QLabel* duration = textLabel(durationText(), TextRole::Semibold, box);
    duration->setObjectName(QStringLiteral("durationLine"));

    addSlider(
        layout, box, 1, 10, 1, count_,
        [](int n) { return QStringLiteral("Nombre de publications : les ") + QString::number(n) + QStringLiteral(" dernières"); },
        [](int n) { return QString::number(n); },
        [this, duration, durationText](int n) {
            // Stored before the line is rebuilt, because durationText() reads the members through
            // total().
            count_ = n;
            duration->setText(durationText());
        });
    addSlider(
        layout, box, 5, 60, 5, perPost_,
        [](int n) {
            return QStringLiteral("Temps d’affichage de chaque publication : ") + QString::number(n) + QStringLiteral(" s");
        },
        [](int n) { return QString::number(n) + QStringLiteral(" s"); },
        [this, duration, durationText](int n) {
            // The total may stay the same: with 3 posts and 20 s per video, going from 10 to 15 s
            // per post still gives 60 s.
            perPost_ = n;
            duration->setText(durationText());
        });

    addSwitch(layout, box, QStringLiteral("Lire les vidéos"),
              source_ == QLatin1String("tiktok")
                  ? QStringLiteral("Elles se lancent toutes seules dans le cadre (Player n° 50 ou plus récent, écrans "
                                   "Android). Sinon : leur image.")
                  : QStringLiteral("Elles se lancent toutes seules dans le cadre (Player n° 50 ou plus récent). "
                                   "Sinon : leur image."),
              video_, [this, later](bool on) {
                  // Needs a redraw, since the video time slider and the sound switch exist only
                  // while videos are on.
                  video_ = on;
                  later();
              });
    if (video_) {
        addSlider(
            layout, box, 5, 120, 5, perVideo_,
            [](int n) {
                return QStringLiteral("Temps d’affichage d’une vidéo : ") + QString::number(n) + QStringLiteral(" s au plus");
            },
            [](int n) { return QString::number(n) + QStringLiteral(" s"); },
            [this, duration, durationText](int n) {
                perVideo_ = n;
                duration->setText(durationText());
            });
        layout->addWidget(textLabel(QStringLiteral("Une vidéo plus courte laisse la place dès qu’elle est finie ; une "
                                                   "plus longue est coupée."),
                                    TextRole::Muted, box));
        // Changes neither the layout nor the duration, so the value is stored without a redraw;
        // the two switches below do the same.
        addSwitch(layout, box, QStringLiteral("Avec le son"), QStringLiteral("Sinon : vidéos muettes"), sound_,
                  [this](bool on) { sound_ = on; });
    }
    addSwitch(layout, box, QStringLiteral("Afficher le texte et la date"), QStringLiteral("Sinon : l’image seule"),
              showText_, [this](bool on) { showText_ = on; });
    addSwitch(layout, box, QStringLiteral("Thème clair"), QStringLiteral("Fond blanc (sinon fond sombre)"), light_,
              [this](bool on) { light_ = on; });
    layout->addWidget(duration);
}
