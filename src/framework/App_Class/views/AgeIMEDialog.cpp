/*
 * Turns an age in a spin edit into a birth date written into the edited record, in one of two
 * ways: as drop-down content, where DoPopupInit hands Start a notifier and OK runs ApplyAge then
 * the wrap info's DoPopupOK; or modally through DoModalDialog, where Start runs Execute and
 * ApplyAge follows only an OK. Digits typed before the dialog has the focus go through a
 * TTypeAhead to TypeAheadEntry, and FocusFirstControl keeps them from being selected over by the
 * inherited focus move. ApplyAge counts back from Today(), which a test can replace through
 * SetTodaySource.
 */
#include "framework/App_Class/views/AgeIMEDialog.h"

#include "framework/App_DAModel/DataTableUtils.h"
#include "framework/App_Function/views/FunctionControls.h"

#include "platform/dataaccess/DADataTable.h"
#include "platform/dataaccess/DAField.h"
#include "platform/widgets/controls/TypeAhead.h"
#include "platform/widgets/layout/LayoutControl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTime>
#include <QTimer>

#include <cmath>

QDate BirthDateFromAge(int AAge, const QDate& AToday)
{
    // nearbyint rounds half to even under the default rounding mode.
    const auto days = static_cast<qint64>(std::nearbyint(double(AAge) * 365.25));
    return AToday.addDays(-days);
}

TAgeIMEDialog::TAgeIMEDialog(QObject* AOwner) : TBaseDialog(AOwner) {}

void TAgeIMEDialog::BuildDialog()
{
    TBaseDialog::BuildDialog();
    SetCaption(QStringLiteral("输入年龄"));
    m_spinEdit = new QSpinBox(this);
    m_spinEdit->setRange(0, 150);
    ViewLayout()->CreateItem(m_spinEdit, {}, DialogGroup());
}

QDate TAgeIMEDialog::Today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

bool TAgeIMEDialog::Start(QWidget* ASender, std::function<void()> ANotifier)
{
    m_notifier = std::move(ANotifier);
    // In drop-down mode nothing is placed or executed here; the host that shows the popup form
    // runs it.
    if (m_notifier)
        return false;
    if (ASender)
        PlaceFormBelowControl(this, ASender);
    // Digits typed after the one that opened the dialog, before it has the focus, are the age.
    m_typedAhead = false;
    // The QPointer lets the type-ahead callback return null instead of touching a destroyed
    // dialog; the TTypeAhead lives only until Execute returns.
    QPointer<TAgeIMEDialog> self(this);
    TTypeAhead typeAhead(this, [self]() -> QWidget* { return self ? self->TypeAheadEntry() : nullptr; });
    QCoreApplication::processEvents(); // the keys already queued for the field's window
    return Execute();
}

QWidget* TAgeIMEDialog::TypeAheadEntry()
{
    auto* line = m_spinEdit ? m_spinEdit->findChild<QLineEdit*>() : nullptr;
    if (!line)
        return nullptr;
    // The first call selects the shown 0 so the first typed digit replaces it; later calls put the
    // caret after the digits already typed so each new one is appended.
    if (m_typedAhead) {
        line->deselect();
        line->end(false);
    } else {
        line->selectAll();
        m_typedAhead = true;
    }
    return line;
}

void TAgeIMEDialog::FocusFirstControl()
{
    TBaseDialog::FocusFirstControl();
    // Posted after the inherited move, which selects the spin edit's text.
    QPointer<TAgeIMEDialog> self(this);
    // Posted with a zero delay so it runs after the inherited move has selected the text; it does
    // nothing unless digits were typed ahead.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_typedAhead || !self->m_spinEdit)
            return;
        if (auto* line = self->m_spinEdit->findChild<QLineEdit*>()) {
            line->deselect();
            line->end(false);
        }
    });
}

void TAgeIMEDialog::ApplyAge()
{
    if (!m_wrapInfo || !m_spinEdit)
        return;
    da::TDADataTable* table = m_wrapInfo->DataTable();
    // Without a data table or a receiving field the age is dropped; only the first field in
    // SetValueField is written.
    if (!table || m_wrapInfo->SetValueField().isEmpty())
        return;
    DataTable_IntoEditState(table);
    const QDate birth = BirthDateFromAge(m_spinEdit->value(), Today());
    // The birth date is stored at midnight, so no time of day carries over.
    table->FieldByName(m_wrapInfo->SetValueField().first())->SetAsDateTime(QDateTime(birth, QTime(0, 0)));
}

void TAgeIMEDialog::DoDialogOK(QObject* Sender)
{
    // In drop-down mode OK does not end a modal run: the notifier writes the date and closes the
    // popup with DoPopupOK.
    if (m_notifier)
        m_notifier();
    else
        TBaseDialog::DoDialogOK(Sender);
}

void TAgeIMEDialog::DoDialogCancel(QObject* Sender)
{
    if (m_notifier) {
        // Cancel in drop-down mode only closes the popup; no date is written.
        if (m_wrapInfo)
            m_wrapInfo->ClosePopup();
    } else {
        TBaseDialog::DoDialogCancel(Sender);
    }
}

void TAgeIMEDialog::DoPopupInit(TPopupEditorWrapInfo* Sender)
{
    m_wrapInfo = Sender;
    // Start returns false at once here because a notifier is given; the popup host shows the form
    // later.
    Start(QApplication::focusWidget(), [this] {
        ApplyAge();
        if (m_wrapInfo)
            m_wrapInfo->DoPopupOK();
    });
}

void TAgeIMEDialog::DoPopup(TPopupEditorWrapInfo* /*Sender*/)
{
    // Every time the popup opens the age restarts at 0.
    if (m_spinEdit)
        m_spinEdit->setValue(0);
}

void TAgeIMEDialog::DoPopupClose(TPopupEditorWrapInfo* /*Sender*/) {}

bool TAgeIMEDialog::DoModalDialog(TPopupEditorWrapInfo* Sender, const QString& /*AFilterText*/)
{
    m_wrapInfo = Sender;
    if (m_spinEdit)
        m_spinEdit->setValue(0);
    const bool chosen = Start(QApplication::focusWidget(), nullptr);
    // The record is changed only after OK; Cancel leaves it untouched.
    if (chosen)
        ApplyAge();
    return chosen;
}
