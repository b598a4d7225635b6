#pragma once
// TAgeIMEDialog: the pop-up editor that turns an age typed by the clerk into a birth date
// for the edited record ("PopupEditor=AgeIME").

#include "framework/App_Class/views/BaseDialog.h"
#include "framework/App_Class/views/PopupEditors.h"

#include <QDate>
#include <QPointer>

#include <functional>

class QSpinBox;

// The birth date of someone AAge years old on AToday: AToday less AAge x 365.25 days,
// rounded to whole days (half days to even, as the class library rounds).
QDate BirthDateFromAge(int AAge, const QDate& AToday);

class TAgeIMEDialog : public TBaseDialog, public IPopupEditorForm
{
    Q_OBJECT
public:
    explicit TAgeIMEDialog(QObject* AOwner = nullptr);

    QSpinBox* SpinEdit() const { return m_spinEdit; }
    // The day ages count back from; the system date when unset.
    void SetTodaySource(std::function<QDate()> ASource) { m_today = std::move(ASource); }
    QDate Today() const;

    // With a notifier the dialog is only prepared as drop-down content (false at once);
    // without, it runs modally below ASender and gives Execute's result.
    bool Start(QWidget* ASender, std::function<void()> ANotifier);
    // Writes the birth date of the spin edit's age into the first receiving field of the
    // current wrap info's record (put into edit state first).
    void ApplyAge();
    // Digits typed ahead stay as typed: the caret goes after them instead of selecting them.
    void FocusFirstControl() override;

    // IPopupEditorForm
    void DoPopupInit(TPopupEditorWrapInfo* Sender) override;
    void DoPopup(TPopupEditorWrapInfo* Sender) override;
    void DoPopupClose(TPopupEditorWrapInfo* Sender) override;
    bool DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& AFilterText) override;
    QWidget* PopupForm() override { return this; }

protected:
    void BuildDialog() override;
    void DoDialogOK(QObject* Sender) override;
    void DoDialogCancel(QObject* Sender) override;

private:
    // Where typed-ahead digits go: the spin edit's text, the shown 0 replaced by the first.
    QWidget* TypeAheadEntry();

    QSpinBox* m_spinEdit = nullptr;
    bool m_typedAhead = false;
    std::function<void()> m_notifier;
    TPopupEditorWrapInfo* m_wrapInfo = nullptr;
    std::function<QDate()> m_today;
};
