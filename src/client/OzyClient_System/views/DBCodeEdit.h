#pragma once
// A data-aware code editor: QScintilla showing one text field of a data source's current
// record. It follows scrolling, record changes and state changes; a change the user types is
// written to the field at once, after the source started an edit (AutoEdit), so a post from
// anywhere posts what the editor shows. A field that cannot be modified makes it read only.

#include "platform/dataaccess/DADataLink.h"
#include "platform/dataaccess/DADataSource.h"

#include "client/OzyClient_System/views/Qsci.h"

#include <QPointer>

class TDBCodeEdit : public QsciScintilla, private da::TDADataLink
{
    Q_OBJECT
public:
    explicit TDBCodeEdit(QWidget* AParent = nullptr);
    ~TDBCodeEdit() override;

    da::TDADataSource* DataSource() const { return m_source; }
    void SetDataSource(da::TDADataSource* ASource);
    QString DataField() const { return m_fieldName; }
    void SetDataField(const QString& AFieldName);

private:
    void DataEvent(da::TDataEvent AEvent, int APosition) override;
    void LoadText();
    void UpdateReadOnly();
    void WriteText();

    QPointer<da::TDADataSource> m_source;
    QString m_fieldName;
    bool m_loading = false;
    bool m_writing = false;
};
