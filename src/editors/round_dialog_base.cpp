/*
 * Builds the fixed parts around the form of a round-screen item, with the preview and a note above
 * it and the duration field below, and hands the space between them to the subclass.
 */
#include "editors/round_dialog_base.h"

#include "editors/round_preview_frame.h"

#include <QLabel>
#include <QVBoxLayout>

RoundDialogBase::RoundDialogBase(QWidget* parent, const QString& title, std::optional<PlaylistItem> initial,
                                 qint64 startDuration)
    : ItemEditorDialog(parent, std::move(initial), {.title = title, .submitText = QStringLiteral("Enregistrer")})
{
    QVBoxLayout* column = form();
    preview_ = new RoundPreviewFrame(content());
    column->addWidget(preview_, 0, Qt::AlignHCenter);
    QLabel* round = makeNote(QStringLiteral("Fait pour l'écran rond (1280 × 1280) : tout tient dans le cercle."),
                             content(), 12);
    round->setAlignment(Qt::AlignHCenter);
    column->addWidget(round);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    column->addLayout(rows);
    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"),
                    .fallback = kDefaultDuration,
                    .rule = DurationRule::InfoModule,
                    .start = startDuration});
    // This comes last: the duration row is added while form() is still the column, and from here
    // on form() is rows, so the subclass's widgets land above the duration.
    setForm(rows);
}
