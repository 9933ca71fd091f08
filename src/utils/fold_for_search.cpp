#include "utils/fold_for_search.h"

QString foldForSearch(const QString& text)
{
    static const QString from = QStringLiteral("àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæ");
    static const QString to = QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoa");
    const QString lower = text.toLower();
    QString folded;
    folded.reserve(lower.size());
    bool inGap = false;
    for (const QChar c : lower) {
        if (c.isSpace() || c == u'\'' || c == u'\u2019' || c == u'-') {
            if (!inGap)
                folded.append(u' ');
            inGap = true;
            continue;
        }
        inGap = false;
        const qsizetype at = from.indexOf(c);
        folded.append(at >= 0 ? to.at(at) : c);
    }
    return folded.trimmed();
}
