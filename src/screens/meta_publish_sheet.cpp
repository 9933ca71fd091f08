/*
 * Shows a bottom sheet that sends one photo or video of a programme to Facebook, Instagram or
 * TikTok, then reports the outcome per destination. showMetaPublishSheet() opens the sheet and
 * starts load(), which reads the saved accounts and chooses between the form and the "not
 * connected" page. publish() sends the file to Meta first and to TikTok second, and follow() then
 * polls the jobs on the site until they finish or a time limit passes. The body is redrawn from
 * member state by refresh(), so choices, caption, progress and errors live in members rather than
 * in widgets. These methods are coroutines, and they check a QPointer to the sheet after a
 * suspension before they touch a member again.
 */
#include "screens/meta_publish_sheet.h"

#include "platform/http_exception.h"
#include "platform/secure_store.h"
#include "services/publishable_items.h"
#include "ui/bottom_sheet.h"
#include "ui/circular_progress.h"
#include "ui/material_button.h"
#include "ui/retire_widget.h"
#include "ui/text_label.h"
#include "ui/theme.h"
#include "utils/app_clock.h"
#include "widgets/item_thumbnail.h"
#include "widgets/linking_machine.h"
#include "widgets/social_accounts_page.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// Counted in QString units (UTF-16), so an emoji outside the basic plane uses two of the 2200.
constexpr int kMaxCaption = 2200;
// Fixed colours for the result rows. Orange serves both an uncertain outcome and one still in
// progress; failures take the theme's error colour instead.
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kGreen(0x38, 0x8E, 0x3C);

int& speedup()
{
    // One value for the whole process, shared by all sheets; follow() divides its polling pause by
    // it.
    static int factor = 1;
    return factor;
}

const QString& fileMissingText()
{
    // Shared by two moments in publish(): the check before the upload, and a read failure once the
    // upload has begun.
    static const QString text =
        QStringLiteral("Fichier introuvable sur cet appareil : rechoisissez-le dans le programme.");
    return text;
}

// The bottom sheet that refuses to be dismissed while its content says so.
class PublishBottomSheet : public BottomSheet {
public:
    explicit PublishBottomSheet(QWidget* context) : BottomSheet(context) {}
    void setCanDismiss(std::function<bool()> canDismiss) { canDismiss_ = std::move(canDismiss); }

    // Overrides the dismissal path so that the content can veto it. With no predicate set, the
    // sheet behaves like a plain BottomSheet.
    void reject() override
    {
        if (canDismiss_ && !canDismiss_())
            return;
        BottomSheet::reject();
    }

private:
    std::function<bool()> canDismiss_;
};

// One item of the strip: its thumbnail in a frame drawn in the primary
// colour when chosen.
class ThumbChoice : public QAbstractButton {
public:
    // The chosen state is fixed at construction. A new choice goes through select(), whose
    // refresh() builds a new strip with the frame on another item.
    ThumbChoice(const PlaylistItem& item, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected)
    {
        setFixedSize(92, 92);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        const QString name = QFileInfo(item.localFilePath().value_or(QString())).fileName();
        setAccessibleName(name);
        setToolTip(name);
        // The thumbnail ignores the mouse so that clicks on it reach this button. Its 80 pixels
        // plus a 6 pixel margin on both sides fill the 92 pixel square and leave room for the
        // frame.
        auto* thumb = new ItemThumbnail(item, 80, false, this);
        thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
        thumb->setGeometry(6, 6, 80, 80);
    }
    bool isSelectedChoice() const { return selected_; }

protected:
    // The chosen item gets a full-strength frame. An item that merely has the keyboard focus gets
    // the same frame at 30 % opacity, so the two states stay distinguishable.
    void paintEvent(QPaintEvent*) override
    {
        if (!selected_ && !hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Theme::scheme().primary;
        if (!selected_)
            colour.setAlphaF(0.3);
        painter.setPen(QPen(colour, 3));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen width of 3, which keeps the whole stroke inside the widget
        // instead of clipping its outer half.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
    }

private:
    bool selected_;
};

// A result row: icon, title, text, and an optional trailing button.
QWidget* resultRow(const QString& title, const QString& icon, const QColor& colour, const QString& text,
                   QWidget* trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(icon, 24, colour, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, TextRole::Bold, row));
    QLabel* body = textLabel(text, TextRole::Body, row);
    // The role is applied a second time to give the text the row's colour, as the label was built
    // without one.
    applyTextRole(body, TextRole::Body, colour);
    texts->addWidget(body);
    layout->addLayout(texts, 1);
    // The row adopts the button, so a caller may create it without a parent; null means no button.
    if (trailing) {
        trailing->setParent(row);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace

// Finishes when the sheet closes. The sheet is a child of the context and may be destroyed with it
// during the wait, hence the QPointer and the test before deleteLater().
QCoro::Task<void> showMetaPublishSheet(QWidget* context, SavedPlaylist programme)
{
    QPointer<PublishBottomSheet> sheet = new PublishBottomSheet(context);
    sheet->setObjectName(QStringLiteral("metaPublishSheet"));
    sheet->setDragHandleVisible(true);
    sheet->setMaximumHeightFraction(1.0);
    auto* content = new MetaPublishSheet(std::move(programme), sheet->content());
    sheet->contentLayout()->addWidget(content);
    QPointer<MetaPublishSheet> guard(content);
    // Dismissal is left to the content's own state. If the content is already gone, nothing is
    // left to protect and the sheet may close.
    sheet->setCanDismiss([guard] { return !guard || guard->canDismiss(); });
    // The sheet is also the connection's context object, so Qt drops the connection when the sheet
    // dies and the raw pointer in the lambda is not used after that.
    QObject::connect(content, &MetaPublishSheet::closeRequested, sheet, [s = sheet.data()] { s->finishWith({}); });
    // Not awaited: the loading runs on its own while the sheet is already waiting for its result.
    // Awaiting it here would delay the wait until the accounts had been refreshed.
    content->load();
    co_await sheet->awaitResult();
    if (sheet)
        sheet->deleteLater();
}

// ---- MetaPublishSheet ----------------------------------------------------------

MetaPublishSheet::MetaPublishSheet(SavedPlaylist programme, QWidget* parent)
    : QWidget(parent),
      programme_(std::move(programme)),
      metaApi_(MetaApi::defaultTimeouts),
      tiktokApi_(TikTokApi::defaultTimeouts)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 16);
    layout->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Publier sur les réseaux sociaux"), this);
    title->setTextFormat(Qt::PlainText);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    title->setFont(f);
    layout->addWidget(title);
    // Holds the one replaceable body widget, so refresh() can swap it while the title above stays
    // in place.
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_);
    layout->addStretch(1);
    // The unfiltered list is kept because load() may run again after the settings page and has to
    // filter it afresh for the accounts then linked.
    all_ = publishableItems(programme_);
    refresh();
}

MetaPublishSheet::~MetaPublishSheet() = default;

bool MetaPublishSheet::canDismiss() const
{
    // Closing is refused while a file is still going out. A finished Meta upload is not enough if
    // TikTok is to follow: progress 1 with tiktokPending_ set still gives false. Once follow() is
    // polling, progress is 1 and nothing is pending, so the sheet may close.
    return !(step_ == Step::sending && (progress_ < 1 || tiktokPending_));
}

void MetaPublishSheet::select(int index)
{
    // An index outside the current items is ignored and the earlier choice stays.
    if (index < 0 || index >= items_.size())
        return;
    selected_ = index;
    refresh();
}

QString MetaPublishSheet::sizeText(qint64 bytes)
{
    // Sizes are in units of 1024 × 1024 bytes, with one decimal below 10 of them and none from
    // there on: 1572864 bytes give "1.5 Mo", 10485760 give "10 Mo".
    const double mo = double(bytes) / 1048576.0;
    const int decimals = bytes < 10485760 ? 1 : 0;
    return QString::number(mo, 'f', decimals) + QStringLiteral(" Mo");
}

void MetaPublishSheet::setSpeedupForTesting(int factor)
{
    // Values below 1 become 1, which keeps the division in follow() away from zero.
    speedup() = std::max(1, factor);
}

bool MetaPublishSheet::selectedIsVideo() const
{
    // The empty list must be ruled out first: the upper bound of the clamp would be -1, below its
    // lower bound, which std::clamp does not allow.
    if (items_.isEmpty())
        return false;
    return items_.at(std::clamp(selected_, 0, int(items_.size()) - 1)).type() == PlaylistItemType::video;
}

bool MetaPublishSheet::metaToPublish() const
{
    // True when at least one Meta destination is both ticked and possible. An Instagram tick
    // counts for nothing if the Page has no Instagram account. The form uses this for the button
    // text and the visibility note.
    if (!meta_ || !meta_->page)
        return false;
    return facebookOn_ || (instagramOn_ && meta_->page->hasInstagram);
}

void MetaPublishSheet::setStep(Step step)
{
    // The members that the new step displays must be set before this call, since the redraw
    // happens at once.
    step_ = step;
    refresh();
}

// Rebuilds accounts, upload limit, item list and default ticks from scratch, so running it again
// discards the earlier selection and ticks. The caption is left alone.
QCoro::Task<void> MetaPublishSheet::load()
{
    // The widget can be destroyed during a suspension; results stay in locals and reach the
    // members once the last wait is over.
    QPointer<MetaPublishSheet> self(this);
    std::optional<MetaConnection> meta = co_await MetaApi::saved();
    if (!self)
        co_return;
    qint64 maxUpload = 0;
    if (meta) {
        const MetaApi::Refreshed refreshed = co_await metaApi_.refresh(*meta);
        if (!self)
            co_return;
        // The refresh decides whether the link still stands: an empty one here makes the account
        // count as not connected.
        meta = refreshed.link;
        // The limit is taken from a 200 answer with a numeric value. Otherwise it stays 0, which
        // publish() treats as no limit to check.
        const auto it = refreshed.answer.data().find("maxUpload");
        if (meta && refreshed.answer.status() == 200 && it != refreshed.answer.data().end() && it->is_number())
            maxUpload = it->get<qint64>();
    }

    std::optional<TikTokConnection> tiktok = co_await TikTokApi::saved();
    if (!self)
        co_return;
    if (tiktok) {
        const TikTokApi::Refreshed refreshed = co_await tiktokApi_.refresh(*tiktok);
        if (!self)
            co_return;
        tiktok = refreshed.link;
        const auto it = refreshed.answer.data().find("maxUpload");
        // Meta's limit has priority; TikTok's answer fills in the value when none was obtained
        // from Meta.
        if (tiktok && refreshed.answer.status() == 200 && maxUpload == 0 && it != refreshed.answer.data().end() &&
            it->is_number())
            maxUpload = it->get<qint64>();
    }

    // A connection without a Page is treated as no connection. The form relies on this when it
    // reads meta_->page after testing meta_ alone.
    meta_ = meta && meta->page ? meta : std::nullopt;
    tiktok_ = tiktok && tiktok->canUpload ? tiktok : std::nullopt;
    maxUpload_ = maxUpload;
    items_.clear();
    for (const PlaylistItem& item : std::as_const(all_)) {
        // Without Meta the remaining destination is TikTok, which publish() serves with videos
        // alone, so photos are left out.
        if (meta_ || item.type() == PlaylistItemType::video)
            items_.append(item);
    }
    selected_ = 0;
    // Meta destinations start ticked when they exist. TikTok starts ticked when it is the sole
    // account, so with both linked the user has to opt in to it.
    facebookOn_ = meta_.has_value();
    instagramOn_ = meta_ && meta_->page->hasInstagram;
    tiktokOn_ = tiktok_ && !meta_;
    setStep(!meta_ && !tiktok_ ? Step::notConnected : Step::form);
}

QCoro::Task<void> MetaPublishSheet::openSettings()
{
    QPointer<MetaPublishSheet> self(this);
    co_await openSocialAccountsPage(this);
    if (!self)
        co_return;
    // The old error may concern an account that has just been changed, so it goes before the
    // accounts are read again.
    error_.reset();
    setStep(Step::loading);
    co_await load();
}

void MetaPublishSheet::setProgress(double progress, const QString& status)
{
    progress_ = progress;
    status_ = status;
    // Progress may arrive while no bar is on screen; a redraw then picks up the stored values
    // instead of touching a null pointer.
    if (step_ != Step::sending || !progressBar_) {
        refresh();
        return;
    }
    // Strictly between 0 and 1 the bar shows thousandths, so 0.4567 becomes 456. At 0 and from 1
    // on, the empty range turns it into Qt's busy indicator, for waits without a measurable share.
    if (progress_ > 0 && progress_ < 1) {
        progressBar_->setRange(0, 1000);
        progressBar_->setValue(int(progress_ * 1000));
    } else {
        progressBar_->setRange(0, 0);
    }
    statusLabel_->setText(status_);
    // "Fermer" appears once the file is sent.
    if (progress_ >= 1 && !tiktokPending_ && !findChild<QAbstractButton*>(QStringLiteral("sendingClose")))
        refresh();
}

// Validates the choice, uploads to Meta and then to TikTok, and hands accepted jobs to follow(). A
// Meta failure ends the attempt before TikTok is tried. A TikTok failure after a Meta success goes
// on to the result page.
QCoro::Task<void> MetaPublishSheet::publish()
{
    // busy_ stops a second call from starting another upload while this one is suspended.
    if (busy_ || items_.isEmpty())
        co_return;
    const PlaylistItem item = items_.at(std::clamp(selected_, 0, int(items_.size()) - 1));
    const QString file = item.localFilePath().value_or(QString());
    const bool video = item.type() == PlaylistItemType::video;
    // The ticks are checked again against the accounts and the item, since tiktokOn_ can stay true
    // while a photo is selected.
    const bool toFacebook = facebookOn_ && meta_ && meta_->page;
    const bool toInstagram = instagramOn_ && meta_ && meta_->page && meta_->page->hasInstagram;
    const bool toTikTok = tiktokOn_ && tiktok_ && video;
    if (!toFacebook && !toInstagram && !toTikTok) {
        error_ = QStringLiteral("Cochez au moins une destination.");
        refresh();
        co_return;
    }

    // Raised before the checks; the exits below that bring the form back have to clear it, or the
    // button would stop responding.
    busy_ = true;
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        busy_ = false;
        error_ = fileMissingText();
        refresh();
        co_return;
    }
    const qint64 size = info.size();
    // A file exactly at the limit passes. With a limit of 104857600 bytes, a file of 110100480 is
    // refused and the message names "105 Mo" and "100 Mo".
    if (maxUpload_ > 0 && size > maxUpload_) {
        busy_ = false;
        error_ = QStringLiteral("Fichier trop lourd pour le site (") + sizeText(size) + QStringLiteral(" ; ")
                 + sizeText(maxUpload_) + QStringLiteral(" au plus) : choisissez un fichier plus léger.");
        refresh();
        co_return;
    }

    isVideo_ = video;
    // Set before the step changes to sending, so the sheet refuses dismissal through both uploads,
    // not just the first.
    tiktokPending_ = toTikTok;
    // Clears the outcomes of an earlier attempt, which the result page would otherwise show for
    // destinations not used this time.
    facebook_ = MetaTarget{};
    instagram_ = MetaTarget{};
    tiktokTarget_ = MetaTarget{};
    error_.reset();
    progress_ = 0;
    status_ = toTikTok && (toFacebook || toInstagram) ? QStringLiteral("Envoi du fichier pour Facebook / Instagram…")
                                                      : QStringLiteral("Envoi du fichier…");
    setStep(Step::sending);

    QPointer<MetaPublishSheet> self(this);
    std::optional<MetaConnection> metaUsed;
    std::optional<MetaResult> metaReply;
    if (toFacebook || toInstagram) {
        // A copy, so that the job queries in follow() use the account that made the upload,
        // whatever happens to meta_ in the meantime.
        const MetaConnection account = *meta_;
        // The callback holds the guarded pointer because it may fire after the sheet has gone. A
        // total of zero or less is skipped, as no share can be computed; 3 of 12 bytes sent give
        // 0.25. When the last byte is out, the text changes to say that the site is now
        // publishing.
        MetaApi::Progress onProgress = [self](qint64 sent, qint64 total) {
            if (!self || total <= 0)
                return;
            self->setProgress(double(sent) / double(total),
                              sent >= total ? QStringLiteral("Publication en cours…") : self->status_);
        };
        const QString caption = caption_.trimmed();
        std::optional<MetaResult> reply;
        // Carries the failure out of the handler, so the check that the sheet still exists comes
        // before the members are changed.
        bool unreadable = false;
        try {
            reply = co_await metaApi_.publish(account, caption, toFacebook, file, toInstagram, onProgress);
        } catch (const HttpException&) {
            // The file could not be read once the upload began.
            unreadable = true;
        }
        if (!self)
            co_return;
        if (unreadable) {
            busy_ = false;
            tiktokPending_ = false;
            error_ = fileMissingText();
            setStep(Step::form);
            co_return;
        }
        const MetaResult& result = *reply;
        // The site refused or failed the request, so the form comes back with a message and the
        // caption and ticks as they were.
        if (result.status() != 200) {
            // A revoked link is forgotten in the store; the form stays as it
            // is (same offers, same destinations), so that publishing again
            // says why it cannot be done.
            if (result.error() == QLatin1String("revoked")) {
                try {
                    // A store that cannot be written does not hide the original error: the
                    // exception is dropped and the message below is still shown.
                    co_await MetaApi::save(std::nullopt);
                } catch (const SecureStoreError&) {
                }
                if (!self)
                    co_return;
            }
            // The outcome is unknown when the whole file went out but no error code came back with
            // status 0 or 500 and above. A bare 502 after a complete upload warns the user to
            // check first; the same 502 at 40 % gives the ordinary message.
            const bool uncertain = progress_ >= 1 && result.error().isEmpty()
                                   && (result.status() == 0 || result.status() >= 500);
            busy_ = false;
            tiktokPending_ = false;
            error_ = uncertain ? QStringLiteral("La réponse du site s’est perdue : la publication a peut-être été "
                                                "faite. Vérifiez votre Page et votre Instagram avant de republier.")
                               : MetaApi::message(result);
            setStep(Step::form);
            co_return;
        }
        // A missing key is passed on as a null Json value.
        const auto member = [&result](const char* key) {
            const auto it = result.data().find(key);
            return it != result.data().end() ? *it : Json();
        };
        facebook_ = MetaTarget::fromJson(member("facebook"));
        instagram_ = MetaTarget::fromJson(member("instagram"));
        // From here on, a filled metaUsed means that Meta accepted the request; the TikTok branch
        // and follow() both depend on it.
        metaUsed = account;
        metaReply = result;
    }

    std::optional<TikTokConnection> tiktokUsed;
    std::optional<MetaResult> tiktokReply;
    if (toTikTok) {
        const TikTokConnection account = *tiktok_;
        // Puts progress back to 0 after the Meta upload. Without this, the bar would start from
        // the old value and the uncertainty test below could mistake Meta's completed upload for
        // TikTok's.
        setProgress(0, QStringLiteral("Envoi de la vidéo pour TikTok…"));
        TikTokApi::Progress onProgress = [self](qint64 sent, qint64 total) {
            if (!self || total <= 0)
                return;
            self->setProgress(double(sent) / double(total), self->status_);
        };
        const MetaResult result = co_await tiktokApi_.upload(account, file, onProgress);
        if (!self)
            co_return;
        // Cleared whatever the answer, because no upload remains and the sheet may be closed
        // again.
        tiktokPending_ = false;
        if (result.status() == 200) {
            const auto it = result.data().find("tiktok");
            tiktokTarget_ = MetaTarget::fromJson(it != result.data().end() ? *it : Json());
            tiktokUsed = account;
            tiktokReply = result;
        } else {
            if (result.error() == QLatin1String("revoked")) {  // as for Meta above
                try {
                    co_await TikTokApi::save(std::nullopt);
                } catch (const SecureStoreError&) {
                }
                if (!self)
                    co_return;
            }
            const bool uncertain = progress_ >= 1 && result.error().isEmpty()
                                   && (result.status() == 0 || result.status() >= 500);
            // With TikTok as the sole destination the form can come back for another try. If Meta
            // has already accepted the post, the form would offer to publish it there again, so
            // the failure is recorded for the result page instead.
            if (!metaUsed) {
                busy_ = false;
                error_ = uncertain ? QStringLiteral("La réponse du site s’est perdue : la vidéo est peut-être partie. "
                                                    "Regardez vos notifications TikTok avant de la renvoyer.")
                                   : TikTokApi::message(result);
                setStep(Step::form);
                co_return;
            }
            // "uncertain" and "request" are the codes that buildResult() looks for. With
            // "request", the ready-made message travels in the detail field and is shown as it
            // stands.
            tiktokTarget_ = uncertain ? MetaTarget{QStringLiteral("error"), QStringLiteral("uncertain"), {}, {}}
                                      : MetaTarget{QStringLiteral("error"), QStringLiteral("request"),
                                                   TikTokApi::message(result), {}};
        }
    }

    co_await follow(metaUsed, metaReply, tiktokUsed, tiktokReply);
}

// Polls the jobs of the accepted uploads and updates the targets with each successful answer. With
// nothing to wait for, it goes straight to the result page.
QCoro::Task<void> MetaPublishSheet::follow(std::optional<MetaConnection> meta, std::optional<MetaResult> metaReply,
                                           std::optional<TikTokConnection> tiktok,
                                           std::optional<MetaResult> tiktokReply)
{
    const auto jobOf = [](const std::optional<MetaResult>& reply) {
        return reply ? reply->text("job").value_or(QString()) : QString();
    };
    const auto doneOf = [](const MetaResult& reply) {
        const auto it = reply.data().find("done");
        // A missing or non-boolean value counts as not done, so polling continues.
        return it != reply.data().end() && it->is_boolean() && it->get<bool>();
    };
    const QString metaJob = jobOf(metaReply);
    const QString tiktokJob = jobOf(tiktokReply);
    // A service needs no polling if it was not used, was done at once or gave no job to ask about.
    // If Meta answers with done true and TikTok with a job, the loop asks TikTok alone.
    bool metaFinished = !meta || !metaReply || doneOf(*metaReply) || metaJob.isEmpty();
    bool tiktokFinished = !tiktok || !tiktokReply || doneOf(*tiktokReply) || tiktokJob.isEmpty();

    QPointer<MetaPublishSheet> self(this);
    const QDateTime start = AppClock::now();
    // At the time limit the loop just stops; targets that are neither done nor failed are then
    // drawn as still in progress. The limit is tested between rounds, so a round already started
    // is completed.
    while ((!metaFinished || !tiktokFinished)
           && start.msecsTo(AppClock::now()) <= std::chrono::milliseconds(jobFollowLimit).count()) {
        const QString text =
            metaFinished ? QStringLiteral("TikTok reçoit la vidéo… Vous pouvez fermer, l’envoi continue sur le site.")
            : isVideo_   ? QStringLiteral("Facebook et Instagram préparent la vidéo… Cela peut prendre quelques "
                                          "minutes ; vous pouvez fermer, la publication continue sur le site.")
                         : QStringLiteral("Instagram prépare la photo…");
        // Progress 1 keeps the bar in its busy state and lets "Fermer" appear. If the user closes
        // the sheet, the next check of self ends the loop.
        setProgress(1, text);
        co_await QCoro::sleepFor(std::chrono::milliseconds(jobPollPeriod) / speedup());
        if (!self)
            co_return;
        if (!metaFinished) {
            const MetaResult reply = co_await metaApi_.job(*meta, metaJob);
            if (!self)
                co_return;
            // A 200 replaces the known state. With 403 or 404 the job is no longer asked for and
            // the last known state is kept. Other statuses, such as 500, change nothing and lead
            // to another try in the next round.
            if (reply.status() == 200) {
                const auto member = [&reply](const char* key) {
                    const auto it = reply.data().find(key);
                    return it != reply.data().end() ? *it : Json();
                };
                facebook_ = MetaTarget::fromJson(member("facebook"));
                instagram_ = MetaTarget::fromJson(member("instagram"));
                metaFinished = doneOf(reply);
            } else if (reply.status() == 403 || reply.status() == 404) {
                metaFinished = true;
            }
        }
        if (!tiktokFinished && tiktok) {
            const MetaResult reply = co_await tiktokApi_.job(*tiktok, tiktokJob);
            if (!self)
                co_return;
            if (reply.status() == 200) {
                const auto it = reply.data().find("tiktok");
                tiktokTarget_ = MetaTarget::fromJson(it != reply.data().end() ? *it : Json());
                tiktokFinished = doneOf(reply);
            } else if (reply.status() == 403 || reply.status() == 404) {
                tiktokFinished = true;
            }
        }
    }
    busy_ = false;
    setStep(Step::result);
}

// ---- drawing -------------------------------------------------------------------

void MetaPublishSheet::refresh()
{
    // Redraws by replacing the entire body, so what the user enters must already be in a member or
    // it is lost.
    retireWidget(bodyContent_);
    // Both pointers refer to children of the old body; setProgress() would write to retired
    // widgets if they were kept.
    progressBar_ = nullptr;
    statusLabel_ = nullptr;
    bodyContent_ = new QWidget(this);
    auto* layout = new QVBoxLayout(bodyContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    switch (step_) {
    case Step::loading: {
        auto* progress = new CircularProgress(40, 4, bodyContent_);
        layout->addSpacing(24);
        layout->addWidget(progress, 0, Qt::AlignHCenter);
        layout->addSpacing(24);
        break;
    }
    case Step::notConnected: {
        layout->addWidget(textLabel(QStringLiteral("Reliez d’abord la Page Facebook de votre établissement (et son "
                                                   "Instagram) ou votre compte TikTok dans « Réseaux sociaux »."),
                                    TextRole::Body, bodyContent_));
        layout->addSpacing(8);
        auto* open = new MaterialButton(QStringLiteral("Ouvrir « Réseaux sociaux »"), MaterialButton::Kind::Filled,
                                        bodyContent_);
        open->setIconName(QStringLiteral("link"));
        // The returned task is not kept; the coroutine carries on by itself after the click.
        connect(open, &QPushButton::clicked, this, [this] { openSettings(); });
        layout->addWidget(open, 0, Qt::AlignLeft);
        break;
    }
    case Step::form: buildForm(bodyContent_, layout); break;
    case Step::sending: buildSending(bodyContent_, layout); break;
    case Step::result: buildResult(bodyContent_, layout); break;
    }
    body_->addWidget(bodyContent_);
    // A child added to a parent that is already visible starts hidden, so it is shown explicitly.
    bodyContent_->show();
}

void MetaPublishSheet::buildForm(QWidget* box, QVBoxLayout* layout)
{
    // With nothing to publish, the form ends at this message and has no destinations or send
    // button.
    if (items_.isEmpty()) {
        layout->addWidget(textLabel(meta_ ? QStringLiteral("Ce programme ne contient ni photo ni vidéo à publier.")
                                          : QStringLiteral("Ce programme ne contient pas de vidéo à envoyer vers "
                                                           "TikTok."),
                                    TextRole::Body, box));
        return;
    }
    layout->addWidget(textLabel(meta_ ? QStringLiteral("Choisissez la photo ou la vidéo :")
                                      : QStringLiteral("Choisissez la vidéo :"),
                                TextRole::Body, box));

    auto* strip = new QScrollArea(box);
    strip->setObjectName(QStringLiteral("itemStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    // The first term is the height of a ThumbChoice; the two have to change together.
    strip->setFixedHeight(92 + 14);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* row = new QWidget(strip);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(8);
    for (int i = 0; i < items_.size(); ++i) {
        auto* choice = new ThumbChoice(items_.at(i), i == selected_, row);
        connect(choice, &QAbstractButton::clicked, this, [this, i] { select(i); });
        rowLayout->addWidget(choice);
    }
    rowLayout->addStretch(1);
    strip->setWidget(row);
    layout->addWidget(strip);

    const bool video = selectedIsVideo();
    if (meta_) {
        layout->addWidget(textLabel(QStringLiteral("Texte de la publication (facultatif)"), TextRole::Small, box));
        auto* caption = new QPlainTextEdit(box);
        caption->setObjectName(QStringLiteral("caption"));
        caption->setAccessibleName(QStringLiteral("Texte de la publication (facultatif)"));
        // Filled before the signal is connected, so putting the saved text back does not run the
        // handler.
        caption->setPlainText(caption_);
        const int line = caption->fontMetrics().lineSpacing();
        // The field grows from two to six lines of text: with a line spacing of 16 pixels it is
        // between 44 and 108 high.
        caption->setMinimumHeight(line * 2 + 12);
        caption->setMaximumHeight(line * 6 + 12);
        QLabel* counter = textLabel(QString::number(caption_.size()) + QStringLiteral(" / ") + QString::number(kMaxCaption),
                                    TextRole::Muted, box);
        counter->setAlignment(Qt::AlignRight);
        // Stores the text at each change without calling refresh(), which would replace the field
        // while the user is typing in it.
        connect(caption, &QPlainTextEdit::textChanged, this, [this, caption, counter] {
            QString text = caption->toPlainText();
            if (text.size() > kMaxCaption) {
                text.truncate(kMaxCaption);
                // Signals are blocked so that putting back the shortened text does not re-enter
                // this handler. setPlainText() also moves the cursor to the start, so it is sent
                // back to the end.
                const QSignalBlocker block(caption);
                caption->setPlainText(text);
                caption->moveCursor(QTextCursor::End);
            }
            caption_ = text;
            counter->setText(QString::number(text.size()) + QStringLiteral(" / ") + QString::number(kMaxCaption));
        });
        layout->addWidget(caption);
        layout->addWidget(counter);

        auto* facebook =
            new QCheckBox(QStringLiteral("Page Facebook « ") + meta_->page->name + QStringLiteral(" »"), box);
        // The tick is set before connecting: otherwise a ticked box would emit toggled here and
        // call refresh() from within the redraw.
        facebook->setChecked(facebookOn_);
        connect(facebook, &QCheckBox::toggled, this, [this](bool on) {
            facebookOn_ = on;
            // The button text and the visibility note depend on the ticks, so a change redraws the
            // form.
            refresh();
        });
        layout->addWidget(facebook);
        if (meta_->page->hasInstagram) {
            auto* instagram = new QCheckBox(QStringLiteral("Instagram @") + meta_->page->instagram, box);
            instagram->setChecked(instagramOn_);
            connect(instagram, &QCheckBox::toggled, this, [this](bool on) {
                instagramOn_ = on;
                refresh();
            });
            layout->addWidget(instagram);
        } else {
            auto* instagram = new QCheckBox(QStringLiteral("Instagram (aucun compte relié à cette Page)"), box);
            instagram->setChecked(false);
            instagram->setEnabled(false);
            layout->addWidget(instagram);
        }
    }
    if (tiktok_) {
        const QString name = tiktok_->name.isEmpty() ? QStringLiteral("Compte TikTok") : tiktok_->name;
        auto* tiktok = new QCheckBox(QStringLiteral("TikTok « ") + name + QStringLiteral(" » (brouillon)"), box);
        // For a photo the box is shown unticked and disabled, but tiktokOn_ keeps its value, so
        // returning to a video brings the tick back.
        tiktok->setChecked(video && tiktokOn_);
        tiktok->setEnabled(video);
        connect(tiktok, &QCheckBox::toggled, this, [this](bool on) {
            tiktokOn_ = on;
            refresh();
        });
        layout->addWidget(tiktok);
        QLabel* subtitle = textLabel(video ? QStringLiteral("La vidéo arrive dans vos notifications TikTok : vous y "
                                                            "ajoutez le texte et vous la publiez vous-même.")
                                           : QStringLiteral("Vidéos seulement."),
                                     TextRole::Muted, box);
        subtitle->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(subtitle);
    }
    // The message survives redraws caused by ticks or another selection; it goes when a new
    // attempt passes its checks or the settings page has been visited.
    if (error_)
        layout->addWidget(textLabel(*error_, TextRole::Error, box));

    const bool meta = metaToPublish();
    // The TikTok wording appears when TikTok is linked and no Meta destination applies, which
    // includes the case where nothing is ticked; publish() then asks for a destination.
    auto* send = new MaterialButton(meta || !tiktok_ ? QStringLiteral("Publier") : QStringLiteral("Envoyer vers TikTok"),
                                    MaterialButton::Kind::Filled, box);
    send->setObjectName(QStringLiteral("publishButton"));
    send->setIconName(QStringLiteral("send"));
    connect(send, &QPushButton::clicked, this, [this] { publish(); });
    layout->addWidget(send);
    if (meta) {
        QLabel* note = textLabel(QStringLiteral("Sur Facebook et Instagram, la publication est visible tout de suite "
                                                "par vos abonnés."),
                                 TextRole::Muted, box);
        note->setAlignment(Qt::AlignHCenter);
        layout->addWidget(note);
    }
}

void MetaPublishSheet::buildSending(QWidget* box, QVBoxLayout* layout)
{
    progressBar_ = new QProgressBar(box);
    progressBar_->setTextVisible(false);
    progressBar_->setAccessibleName(QStringLiteral("Envoi"));
    // The same mapping as in setProgress(), which updates this bar in place; the two must agree or
    // the bar would jump on a redraw.
    if (progress_ > 0 && progress_ < 1) {
        progressBar_->setRange(0, 1000);
        progressBar_->setValue(int(progress_ * 1000));
    } else {
        progressBar_->setRange(0, 0);
    }
    layout->addWidget(progressBar_);
    layout->addSpacing(4);
    statusLabel_ = textLabel(status_, TextRole::Body, box);
    statusLabel_->setObjectName(QStringLiteral("statusText"));
    layout->addWidget(statusLabel_);
    // Matches the condition in canDismiss(), so the button appears just when the sheet would
    // accept being closed.
    if (progress_ >= 1 && !tiktokPending_) {
        layout->addSpacing(4);
        auto* close = new MaterialButton(QStringLiteral("Fermer"), MaterialButton::Kind::Text, box);
        close->setObjectName(QStringLiteral("sendingClose"));
        connect(close, &QPushButton::clicked, this, &MetaPublishSheet::closeRequested);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
}

void MetaPublishSheet::buildResult(QWidget* box, QVBoxLayout* layout)
{
    const QColor red = Theme::scheme().error;
    // Draws one row for a Meta destination, or none if it was skipped. The "uncertain" test has to
    // precede the general failure test, which would otherwise report the post as not published.
    const auto metaRow = [&](const QString& title, const MetaTarget& target) {
        if (target.skipped())
            return;
        QWidget* trailing = nullptr;
        if (target.done()) {
            if (target.url.startsWith(QLatin1String("https://"))) {
                auto* view = new MaterialButton(QStringLiteral("Voir"), MaterialButton::Kind::Text);
                // Copied into the click handler so that it does not depend on the target, which a
                // later attempt resets.
                const QString url = target.url;
                connect(view, &QPushButton::clicked, this, [url] { LinkingMachine::openInBrowser(url); });
                trailing = view;
            }
            layout->addWidget(resultRow(title, QStringLiteral("check_circle"), kGreen, QStringLiteral("Publié"),
                                        trailing, box));
        } else if (target.failed() && target.error == QLatin1String("uncertain")) {
            layout->addWidget(resultRow(title, QStringLiteral("help"), kOrange,
                                        QStringLiteral("Peut-être publié : la réponse de Facebook s’est perdue. "
                                                       "Vérifiez la Page avant de republier."),
                                        nullptr, box));
        } else if (target.failed()) {
            layout->addWidget(resultRow(title, QStringLiteral("error"), red,
                                        QStringLiteral("Pas publié : ") + MetaApi::targetMessage(target), nullptr,
                                        box));
        } else {
            // Neither done nor failed: follow() stopped before a final state was known.
            layout->addWidget(resultRow(title, QStringLiteral("hourglass_empty"), kOrange,
                                        QStringLiteral("Toujours en préparation chez Meta : la publication se fera "
                                                       "d’elle-même dans quelques minutes."),
                                        nullptr, box));
        }
    };
    metaRow(QStringLiteral("Facebook"), facebook_);
    metaRow(QStringLiteral("Instagram"), instagram_);

    const MetaTarget& t = tiktokTarget_;
    const QString tiktok = QStringLiteral("TikTok");
    if (!t.skipped()) {
        if (t.done()) {
            layout->addWidget(resultRow(tiktok, QStringLiteral("check_circle"), kGreen,
                                        QStringLiteral("Brouillon envoyé : ouvrez la notification reçue dans TikTok "
                                                       "pour terminer la vidéo et la publier."),
                                        nullptr, box));
        } else if (t.failed() && t.error == QLatin1String("uncertain")) {
            layout->addWidget(resultRow(tiktok, QStringLiteral("help"), kOrange,
                                        QStringLiteral("La réponse du site s’est perdue : la vidéo est peut-être "
                                                       "partie. Regardez vos notifications TikTok avant de la "
                                                       "renvoyer."),
                                        nullptr, box));
        } else if (t.failed() && t.error == QLatin1String("request")) {
            layout->addWidget(resultRow(tiktok, QStringLiteral("error"), red,
                                        t.detail.isEmpty() ? QStringLiteral("Pas envoyé.") : t.detail, nullptr, box));
        } else if (t.failed()) {
            layout->addWidget(resultRow(tiktok, QStringLiteral("error"), red,
                                        QStringLiteral("Pas envoyé : ") + TikTokApi::targetMessage(t), nullptr, box));
        } else {
            layout->addWidget(resultRow(tiktok, QStringLiteral("hourglass_empty"), kOrange,
                                        QStringLiteral("Toujours en cours : la vidéo arrivera dans vos notifications "
                                                       "TikTok dans quelques minutes."),
                                        nullptr, box));
        }
    }
    layout->addSpacing(4);
    auto* close = new MaterialButton(QStringLiteral("Fermer"), MaterialButton::Kind::Filled, box);
    // Goes through the signal that showMetaPublishSheet() connects to the end of the sheet, which
    // also lets its awaiting caller continue.
    connect(close, &QPushButton::clicked, this, &MetaPublishSheet::closeRequested);
    layout->addWidget(close);
}
