#pragma once

#include "models/legal_board_config.h"

// A legal board of `count` rubrics ("Rubrique 1"…), one in four a sub-folder
// of the top rubric before it and the last one an orphan, each holding
// `perRubric` PDF documents: one in seven titled "Arrêté de voirie n° N", the
// others "Avis n° N", published on 1 March 2026, shown until 1 May 2026
// except one in ten, past its last day (1 February 2026). Every document's
// file is in the board's files.
LegalBoardConfig legalSampleBoard(int count, int perRubric);
