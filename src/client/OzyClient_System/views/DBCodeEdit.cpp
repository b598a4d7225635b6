/*
 * Keeps a QScintilla editor and one field of the current record in step through the data link.
 * DataEvent and both setters call LoadText, which pulls the field into the editor and refreshes
 * the read-only state. The editor's textChanged calls WriteText, which pushes the typed text into
 * the field through the source's Edit. Two flags break the loop between them: m_loading keeps
 * setText from writing back, and m_writing keeps the field change from reloading.
 */
#include "client/OzyClient_System/views/DBCodeEdit.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/rtl/Exceptions.h"

TDBCodeEdit::TDBCodeEdit(QWidget* AParent) : QsciScintilla(AParent)
{
    // textChanged also fires for programmatic setText, which is why LoadText sets m_loading around
    // it.
    connect(this, &QsciScintilla::textChanged, this, [this] { WriteText(); });
}

TDBCodeEdit::~TDBCodeEdit()
{
    // m_source is a QPointer, so a source that was already freed reads null and is not touched.
    if (m_source)
        m_source->RemoveLink(this);
}

void TDBCodeEdit::SetDataSource(da::TDADataSource* ASource)
{
    // The same source needs no relink and no reload.
    if (m_source == ASource)
        return;
    if (m_source)
        m_source->RemoveLink(this);
    m_source = ASource;
    if (ASource)
        ASource->AddLink(this);
    // The text is reloaded even for a null source, which empties the editor and makes it read
    // only.
    LoadText();
}

void TDBCodeEdit::SetDataField(const QString& AFieldName)
{
    m_fieldName = AFieldName;
    LoadText();
}

void TDBCodeEdit::DataEvent(da::TDataEvent AEvent, int APosition)
{
    using da::TDataEvent;
    switch (AEvent) {
    case TDataEvent::deRecordChanged: {
        const da::TDADataTable* table = m_source ? m_source->DataTable() : nullptr;
        // A negative position or a missing table reloads. Otherwise the editor reloads only when
        // the changed record is the current one.
        if (APosition < 0 || !table || APosition == table->CurrentPosition())
            LoadText();
        break;
    }
    case TDataEvent::deScrolled:
    case TDataEvent::deAfterReset:
    case TDataEvent::deStateChanged:
        LoadText();
        break;
    default:
        break;
    }
}

void TDBCodeEdit::LoadText()
{
    const da::TDADataTable* table = m_source ? m_source->DataTable() : nullptr;
    const da::TDAField* field = table && !m_fieldName.isEmpty() ? table->FindField(m_fieldName) : nullptr;
    // An inactive table or no current record (position below 0) shows empty text.
    const QString value =
        field && table->Active() && table->CurrentPosition() >= 0 ? field->AsString() : QString();
    // This runs before the early return, so a state change updates the read-only flag even when
    // the text is unchanged.
    UpdateReadOnly();
    // While the typed text goes into the field, the edit it starts must not put back the old one.
    if (m_writing || value == text())
        return;
    m_loading = true;
    setText(value);
    m_loading = false;
}

void TDBCodeEdit::UpdateReadOnly()
{
    const da::TDADataTable* table = m_source ? m_source->DataTable() : nullptr;
    const da::TDAField* field = table && !m_fieldName.isEmpty() ? table->FindField(m_fieldName) : nullptr;
    // Only stored data fields can be edited, so calculated and lookup fields stay read only.
    const bool editable = field && !field->ReadOnly() && field->FieldKind() == da::TFieldKind::fkData &&
                          table->Active() && table->CanModify() && m_source->Enabled();
    setReadOnly(!editable);
}

void TDBCodeEdit::WriteText()
{
    if (m_loading || !m_source)
        return;
    da::TDADataTable* table = m_source->DataTable();
    da::TDAField* field = table && !m_fieldName.isEmpty() ? table->FindField(m_fieldName) : nullptr;
    if (!field)
        return;
    const QString typed = text();
    bool written = false;
    m_writing = true;
    try {
        // When Edit returns false, nothing is written and the editor falls back to the field's
        // value below, which discards the typing.
        if (m_source->Edit()) {
            field->SetAsString(typed);
            written = true;
        }
    } catch (const rtl::Exception&) {
        // Refused by the table: the field's value comes back below.
    }
    m_writing = false;
    // m_writing is already false here, so LoadText really restores the field's value after a
    // refusal.
    if (!written)
        LoadText();
}
