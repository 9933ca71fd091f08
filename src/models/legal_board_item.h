#pragma once

class PlaylistItem;

// Recognises the programme item that carries a legal board (kind unknown,
// module type "legal_board"). LegalBoardConfig reads and writes it.
class LegalBoardItem {
public:
    static bool isLegalBoard(const PlaylistItem& item);

private:
    LegalBoardItem() = delete;
};
