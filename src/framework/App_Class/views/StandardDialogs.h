#pragma once
// The five small dialogs the modules use directly (list choice, text input, check list,
// check box, date) and the two routines over shared dialogs, DX_SelectQuery and
// DX_InputQuery.

#include "framework/App_Class/views/BaseDialog.h"

#include "platform/rtl/Strings.h"
#include "platform/widgets/controls/Editors.h"

#include <QDate>
#include <QStringList>

// A list of lines to choose one from; double-clicking a line acts as OK.
class TSelectDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TSelectDialog(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    TcxListBox* ListBox() const { return m_listBox; }
    QStringList Selections() const;
    void SetSelections(const QStringList& ALines);
    // -1 when no line is chosen; writing clamps values past the last line to the last line.
    int SelectIndex() const;
    void SetSelectIndex(int AIndex);

protected:
    void BuildDialog() override;

private:
    TcxListBox* m_listBox = nullptr;
};

// One line of text, optionally held to a regular expression; OK is the default button.
class TTextDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TTextDialog(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    TcxMaskEdit* MaskEdit() const { return m_maskEdit; }
    TdxLayoutItem* EditItem() const { return m_editItem; }
    QString Text() const;
    void SetText(const QString& AText);
    // A regular expression the whole text must match while typing; empty: no mask.
    void SetEditMask(const QString& AMask);

protected:
    void BuildDialog() override;

private:
    TcxMaskEdit* m_maskEdit = nullptr;
    TdxLayoutItem* m_editItem = nullptr;
};

// Name=value lines shown by name, all checked at each Execute; OK needs one checked line.
class TCheckListDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TCheckListDialog(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    bool Execute() override;
    TcxCheckListBox* CheckListBox() const { return m_checkListBox; }
    rtl::TStringList& CheckStrings() { return m_checkStrings; }
    void SetItemHeight(int AHeight);
    // The value parts of the checked lines, in line order, as delimited text.
    QString GetCheckedValue(QChar ADelimiter = QLatin1Char(',')) const;

protected:
    void BuildDialog() override;
    void DoDialogOK(QObject* Sender) override;

private:
    TcxCheckListBox* m_checkListBox = nullptr;
    rtl::TStringList m_checkStrings;
};

class TCheckBoxDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TCheckBoxDialog(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    TcxCheckBox* CheckBox() const { return m_checkBox; }
    bool Checked() const;
    void SetChecked(bool AValue);

protected:
    void BuildDialog() override;

private:
    TcxCheckBox* m_checkBox = nullptr;
};

// "选择日期": one date, today at first.
class TDateEditDialog : public TBaseDialog
{
    Q_OBJECT
public:
    explicit TDateEditDialog(QObject* AOwner = nullptr) : TBaseDialog(AOwner) {}

    TcxDateEdit* DateEdit() const { return m_dateEdit; }
    TdxLayoutItem* DateItem() const { return m_dateItem; }

protected:
    void BuildDialog() override;

private:
    TcxDateEdit* m_dateEdit = nullptr;
    TdxLayoutItem* m_dateItem = nullptr;
};

// The shared sizeable list dialog, starting on the first line; Index is its SelectIndex
// afterwards in every case (also after Cancel), so callers test the result first.
bool DX_SelectQuery(const QString& ACaption, const rtl::TStrings& ASource, int& Index);
// The shared text dialog; AEditMask is a regular expression (empty: none). Value changes
// only on OK.
bool DX_InputQuery(const QString& ACaption, const QString& APrompt, const QString& AEditMask, QString& Value);
// The shared dialogs (made on first use, owned by the application object).
TSelectDialog* SharedSelectDialog();
TTextDialog* SharedTextDialog();
// Frees the shared dialogs; widgets must go before the application object does, so the
// unit's shut-down (and a test's tear-down) calls this.
void FreeSharedDialogs();
