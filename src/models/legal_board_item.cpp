#include "models/legal_board_item.h"

#include "models/playlist_item.h"

bool LegalBoardItem::isLegalBoard(const PlaylistItem& item)
{
    return item.type() == PlaylistItemType::unknown && item.rawType() == QStringLiteral("legal_board");
}
