#pragma once
// The check box, date and time editors, and the memo and rich text editors.

#include "platform/widgets/dbeditors/DBCustomEdit.h"

class TcxDBCheckBox : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBCheckBox, TcxCheckBoxProperties)
public:
    bool Checked() const;
    QString Text() const override;
    void SetCaption(const QString& caption);

protected:
    void ApplyReadOnly(bool readOnly) override;
};

// Date, date and time (SaveTime) or time; an empty value shows as a blank.
class TcxDBDateEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBDateEdit, TcxDateEditProperties)
public:
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;

private:
    void Rebuild();
    bool m_withTime = false;
};

class TcxDBTimeEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBTimeEdit, TcxTimeEditProperties)
public:
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};

class TcxDBMemo : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBMemo, TcxMemoProperties)
public:
    bool WantsEnter() const override { return true; }
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};

// Keeps its text as HTML (Qt reads no RTF); plain text values are shown as they are.
class TcxDBRichEdit : public TcxCustomEdit
{
    Q_OBJECT
    OZY_DB_EDIT_COMMON(TcxDBRichEdit, TcxRichEditProperties)
public:
    bool WantsEnter() const override { return true; }
    QString Text() const override;

protected:
    void ApplyReadOnly(bool readOnly) override;
};
