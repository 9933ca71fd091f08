/*
 * Edits a playlist item that shows the latest videos of a YouTube channel. The constructor fills
 * the form from the existing item, or from defaults, and keeps the number of videos in
 * videoCount_, while the channel ID and label stay in their text fields until they are read.
 * Choosing a count updates videoCount_ and calls changed(); refresh() brings the box and the
 * explanatory note in line with it. save() builds a new item from the form under the initial ID.
 */
#include "editors/youtube_item_dialog.h"

#include "editors/help_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

QCoro::Task<std::optional<PlaylistItem>> YoutubeItemDialog::show(QWidget* context,
                                                                 std::optional<PlaylistItem> initial)
{
    return run(new YoutubeItemDialog(std::move(initial), dialogParent(context)));
}

YoutubeItemDialog::YoutubeItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la chaîne YouTube")
                                         : QStringLiteral("Ajouter une chaîne YouTube"),
                        .contentWidth = 420})
{
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    // Clamped before the narrowing to int, so a huge stored number cannot overflow: none gives 1,
    // 0 gives 1 and 9 gives 5.
    videoCount_ = int(std::clamp<qint64>(f.youtubeVideoCount.value_or(1), 1, 5));

    channelId_ = addTextRow(QStringLiteral("ID de la chaîne"), QStringLiteral("ex. UCxxxxxxxxxxxxxxxxxxxxxx"),
                            f.youtubeChannelId.value_or(QString()));
    form()->addWidget(makeHelpBox(
        QStringLiteral("Où le trouver : sur la page de la chaîne YouTube (site ou appli), onglet \"À propos\" → icône "
                       "de partage → \"Copier l'ID de la chaîne\" (commence toujours par \"UC\")."),
        content()));
    label_ = addTextRow(QStringLiteral("Nom affiché (facultatif)"), QStringLiteral("ex. Notre chaîne YouTube"),
                        f.youtubeChannelLabel.value_or(QString()));

    auto* countCaption = new QLabel(QStringLiteral("Nombre de vidéos"), content());
    countCaption->setTextFormat(Qt::PlainText);
    countBox_ = new QComboBox(content());
    countBox_->setAccessibleName(countCaption->text());
    // Row n - 1 holds the count n, without gaps; refresh() depends on this to find the row from
    // the count.
    countBox_->addItem(QStringLiteral("1 (la plus récente)"), 1);
    for (int n = 2; n <= 5; ++n)
        countBox_->addItem(QString::number(n) + QStringLiteral(" dernières vidéos"), n);
    countCaption->setBuddy(countBox_);
    auto* countRow = new QVBoxLayout;
    countRow->setSpacing(2);
    countRow->addWidget(countCaption);
    countRow->addWidget(countBox_);
    form()->addLayout(countRow);
    // Connected after the rows are added, since the first addItem() already changes the current
    // index.
    connect(countBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int value = index < 0 ? 1 : countBox_->itemData(index).toInt();
        // refresh() sets the index itself, which emits this signal again; stopping on an equal
        // value keeps that from calling changed() once more.
        if (value == videoCount_)
            return;
        videoCount_ = value > 0 ? value : 1;
        changed();
    });

    addDurationRow({.label = QStringLiteral("Durée à l'écran (secondes)"), .fallback = kDefaultDuration});
    countNote_ = addNote(QString());
    form()->addStretch(1);
    changed();
    channelId_->setFocus();
}

bool YoutubeItemDialog::canSave() const
{
    // Only a blank ID blocks saving; the "UC" prefix mentioned in the help text is not checked.
    return !channelId_->text().trimmed().isEmpty();
}

void YoutubeItemDialog::refresh()
{
    // A count of 3 selects row 2. The constructor's clamp and the box's own values keep the count
    // within 1 to 5, so the row exists.
    countBox_->setCurrentIndex(videoCount_ - 1);
    const QString note = videoCount_ == 1
        ? QStringLiteral("Affiche la dernière vidéo publiée par la chaîne, mise à jour automatiquement par l'écran — "
                         "pas besoin de renvoyer le programme pour la garder à jour.")
        : QStringLiteral("Fait tourner l'affichage parmi les ") + QString::number(videoCount_)
            + QStringLiteral(" dernières vidéos de la chaîne (une différente à chaque passage), mises à jour "
                             "automatiquement par l'écran.");
    countNote_->setText(note);
    countNote_->setAccessibleName(note);
}

void YoutubeItemDialog::save()
{
    // A label of spaces counts as none and is saved as absent, not as an empty text.
    const QString label = label_->text().trimmed();
    finishWith(PlaylistItem::youtube({.id = initialId(),
                                      .durationSec = durationSec(),
                                      .youtubeChannelId = channelId_->text().trimmed(),
                                      .youtubeChannelLabel = label.isEmpty() ? std::nullopt
                                                                             : std::optional<QString>(label),
                                      .youtubeVideoCount = videoCount_}));
}
