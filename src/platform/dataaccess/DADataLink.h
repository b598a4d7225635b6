#pragma once
// What a table tells the objects that show it (data sources, item models). Row
// positions are positions in the table's visible order. Changes of the visible order
// come as a "before" and an "after" call, so a model can announce them in Qt's order.

namespace da {

enum class TDataEvent {
    deBeforeReset, // the whole visible order is about to change
    deAfterReset,
    deBeforeInsertRow, // a record is about to appear at position a
    deAfterInsertRow,
    deBeforeRemoveRow, // the record at position a is about to go
    deAfterRemoveRow,
    deRecordChanged, // values of the record at position a changed
    deScrolled,      // the current record is now the one at position a (-1: none)
    deStateChanged,  // browse, edit, insert, open, close
};

class TDADataLink
{
public:
    virtual ~TDADataLink() = default;
    virtual void DataEvent(TDataEvent event, int a) = 0;
};

} // namespace da
