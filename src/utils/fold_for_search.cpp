#include "utils/fold_for_search.h"

namespace {

// Each letter of the first row becomes the letter at the same place in the
// second.
constexpr char16_t kAccented[] = u"àâäáãåçéèêëíìîïñóòôöõúùûüýÿœæ";
constexpr char16_t kPlain[] = u"aaaaaaceeeeiiiinooooouuuuyyoa";
static_assert(sizeof(kAccented) == sizeof(kPlain));

bool isSeparator(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF || c == u'\'' || c == u'\u2019' || c == u'-';
}

QChar plainLetter(QChar c)
{
    for (std::size_t i = 0; kAccented[i] != 0; ++i) {
        if (kAccented[i] == c.unicode())
            return QChar(kPlain[i]);
    }
    return c;
}

}  // namespace

QString foldForSearch(const QString& text)
{
    const QString lower = text.toLower();
    QString folded;
    folded.reserve(lower.size());
    bool pendingSpace = false;
    for (const QChar c : lower) {
        if (isSeparator(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !folded.isEmpty())
            folded += u' ';
        pendingSpace = false;
        folded += plainLetter(c);
    }
    return folded;
}
