#pragma once
// Walking a table's records without disturbing whoever watches it: the data-aware controls
// are held while the cursor moves, and the cursor goes back to the record it stood on.

#include "platform/dataaccess/DATypes.h"

#include <functional>

namespace da {

// Holds the table's controls and remembers its current record; on leaving the scope (also
// by an exception) it returns to that record when it still exists and the cursor is not
// already there, then releases the controls.
class TDACursorKeeper
{
public:
    explicit TDACursorKeeper(TDADataTable* table);
    ~TDACursorKeeper();
    TDACursorKeeper(const TDACursorKeeper&) = delete;
    TDACursorKeeper& operator=(const TDACursorKeeper&) = delete;

private:
    TDADataTable* m_table;
    TBookmark m_bookmark;
    bool m_bof = false;
    bool m_eof = false;
};

// Calls visit for every visible record from the first, inside a TDACursorKeeper.
void WalkRecords(TDADataTable* table, const std::function<void(TDADataTable*)>& visit);

} // namespace da
