#include "platform/dataaccess/DATableWalk.h"

#include "platform/dataaccess/DADataTable.h"

namespace da {

TDACursorKeeper::TDACursorKeeper(TDADataTable* table) : m_table(table)
{
    m_table->DisableControls();
    m_bookmark = m_table->GetBookmark();
    m_bof = m_table->Bof();
    m_eof = m_table->Eof();
}

TDACursorKeeper::~TDACursorKeeper()
{
    try {
        // A walk that ends on the same record still leaves Eof set: go back in that case too.
        const bool moved =
            m_table->GetBookmark() != m_bookmark || m_table->Bof() != m_bof || m_table->Eof() != m_eof;
        if (moved && m_table->Active() && m_table->BookmarkValid(m_bookmark))
            m_table->GotoBookmark(m_bookmark);
    } catch (...) {
        // Returning to the record must not hide the error that is already on its way.
    }
    m_table->EnableControls();
}

void WalkRecords(TDADataTable* table, const std::function<void(TDADataTable*)>& visit)
{
    TDACursorKeeper keep(table);
    for (table->First(); !table->Eof(); table->Next())
        visit(table);
}

} // namespace da
