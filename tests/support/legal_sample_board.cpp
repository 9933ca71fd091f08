#include "support/legal_sample_board.h"

LegalBoardConfig legalSampleBoard(int count, int perRubric)
{
    LegalBoardConfig board;
    QString lastTop;
    for (int i = 0; i < count; ++i) {
        LegalRubric r;
        r.id = QStringLiteral("r%1").arg(i);
        r.name = QStringLiteral("Rubrique %1").arg(i + 1);
        r.picto = QStringLiteral("megaphone");
        if (i == count - 1 && count > 1)
            r.parentId = QStringLiteral("gone");
        else if (i % 4 == 3)
            r.parentId = lastTop;
        else
            lastTop = r.id;
        board.rubrics.append(r);
        for (int j = 0; j < perRubric; ++j) {
            const int n = i * perRubric + j;
            LegalDocument d{.id = QStringLiteral("d%1").arg(n),
                            .rubricId = r.id,
                            .title = (n % 7 == 0 ? QStringLiteral("Arrêté de voirie n° %1") : QStringLiteral("Avis n° %1")).arg(n),
                            .publishedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0)),
                            .lastDay = j % 10 == 9 ? QDate(2026, 2, 1) : QDate(2026, 5, 1),
                            .fileName = QStringLiteral("legal_doc_%1.pdf").arg(n),
                            .kind = QStringLiteral("pdf"),
                            .sizeBytes = 1000 + n};
            board.files[d.fileName] = QStringLiteral("/m/") + d.fileName;
            board.documents.append(d);
        }
    }
    return board;
}
