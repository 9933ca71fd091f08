#pragma once

#include "models/legal_document.h"
#include "models/legal_rubric.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class PlaylistItem;

// The file names a board uses, each mapped to the file's local path in the
// media folder, in insertion order.
using LegalFileMap = nlohmann::ordered_map<QString, QString>;

// A town hall's touch notice board: banner, rubrics holding published
// documents, ticker, weather corner and standby. The editor changes it in
// place; fields are listed in declaration order, so a board can be built with
// designated initialisers (LegalBoardConfig{.communeName = ...}).
struct LegalBoardConfig {
    QString communeName;
    QString subtitle = QStringLiteral("Affichage légal");
    std::optional<QString> logoFileName;  // a key of files
    bool showClock = true;
    QString tickerMode = QStringLiteral("none");  // "none", "rss" or "text"
    std::optional<QString> tickerFeedUrl;
    std::optional<QString> tickerText;
    std::optional<QString> backgroundFileName;  // a key of files
    QString backgroundColor = QStringLiteral("#163049");
    int inactivitySec = 90;
    bool emailEnabled = true;
    bool weatherEnabled = false;
    QString weatherCity;  // a city query for the weather service, e.g. "Nîmes,FR"
    bool keepExpired = false;
    int idleSwitchMin = 0;  // 0: no standby
    bool idleLoop = false;
    QString idleMessage = QStringLiteral("Touchez ici pour accéder au contenu souhaité");
    QList<LegalRubric> rubrics;      // top level and sub-folders, in the operator's order
    QList<LegalDocument> documents;  // in the operator's order
    LegalFileMap files;

    bool operator==(const LegalBoardConfig&) const = default;

    // A new board with every default and the six usual rubrics.
    static LegalBoardConfig withDefaults();

    // The tree. Lists are new lists of copies; change rubrics through
    // `rubrics` or rubricById().
    QList<LegalRubric> topRubrics() const;
    QList<LegalRubric> childrenOf(const QString& rubricId) const;
    // Each top-level rubric followed by its sub-folders, then every rubric not
    // yet listed (orphans, sub-folders of sub-folders), each exactly once.
    QList<LegalRubric> ordered() const;
    // The first rubric with that id, or null (also for none). The pointer is
    // valid until `rubrics` changes.
    const LegalRubric* rubricById(const std::optional<QString>& id) const;
    LegalRubric* rubricById(const std::optional<QString>& id);
    // "Parent › Name" for a sub-folder whose parent exists, else the name.
    QString pathOf(const LegalRubric& rubric) const;

    int documentCount(const QString& rubricId) const;
    // The rubric's documents plus those of its direct sub-folders.
    int documentCountWithChildren(const QString& rubricId) const;
    // The documents past their last day at `now`, in list order.
    QList<LegalDocument> expiredDocuments(const QDateTime& now) const;

    // The programme item carrying the board: kind unknown, module type
    // "legal_board", no duration, extra {"legal": toWire(), "_legalFiles":
    // usedFiles()}. The board is not changed.
    PlaylistItem toItem(const QString& id) const;

    // Reads a legal-board item; never fails. Without a "legal" object the
    // board has every default, no rubric and the item's files. A value of
    // the wrong kind reads as absent (its default), so any stored or imported
    // board opens.
    static LegalBoardConfig fromItem(const PlaylistItem& item);

    // The board object the player reads (the item's "legal" entry).
    nlohmann::ordered_json toWire() const;
    // The entries of files still used by a setting, a rubric or a document of
    // an existing rubric, in the order of files.
    LegalFileMap usedFiles() const;
    // The ids of the rubrics.
    QSet<QString> rubricIds() const;
};
