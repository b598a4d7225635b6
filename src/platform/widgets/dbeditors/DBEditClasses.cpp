/*
 * Maps each editor kind to a record holding its kind, its class name and a factory that builds the
 * matching data-aware editor. The table is built once, on first use, and DBEditClassOf scans it in
 * declaration order. The pointer it returns addresses an element of that static table, so it stays
 * valid for the rest of the program. A kind missing from the table yields the first entry, the
 * text editor.
 */
#include "platform/widgets/dbeditors/DBEditClasses.h"

#include "platform/widgets/dbeditors/DBCheckDateMemoEdits.h"
#include "platform/widgets/dbeditors/DBComboEdits.h"
#include "platform/widgets/dbeditors/DBGroupEdits.h"
#include "platform/widgets/dbeditors/DBPopupEdits.h"
#include "platform/widgets/dbeditors/DBTextEdits.h"

namespace {

// The lambda captures nothing and only constructs T with the given parent. When the parent is
// non-null, Qt's parent ownership deletes the editor with it; otherwise the caller owns the
// result.
template <class T> TcxCustomEditClassInfo ClassInfo(TcxEditKind kind, const char* name)
{
    return {kind, QString::fromLatin1(name), [](QWidget* parent) -> TcxCustomEdit* { return new T(parent); }};
}

const std::vector<TcxCustomEditClassInfo>& Classes()
{
    using K = TcxEditKind;
    // A function-local static is initialised once, and that initialisation is thread-safe. The
    // vector is never changed afterwards, so addresses of its elements handed out by DBEditClassOf
    // cannot dangle.
    static const std::vector<TcxCustomEditClassInfo> classes{
        ClassInfo<TcxDBTextEdit>(K::TextEdit, "TcxDBTextEdit"),
        ClassInfo<TcxDBCheckBox>(K::CheckBox, "TcxDBCheckBox"),
        ClassInfo<TcxDBCurrencyEdit>(K::CurrencyEdit, "TcxDBCurrencyEdit"),
        ClassInfo<TcxDBDateEdit>(K::DateEdit, "TcxDBDateEdit"),
        ClassInfo<TcxDBTimeEdit>(K::TimeEdit, "TcxDBTimeEdit"),
        ClassInfo<TcxDBSpinEdit>(K::SpinEdit, "TcxDBSpinEdit"),
        ClassInfo<TcxDBCalcEdit>(K::CalcEdit, "TcxDBCalcEdit"),
        ClassInfo<TcxDBMaskEdit>(K::MaskEdit, "TcxDBMaskEdit"),
        ClassInfo<TcxDBMemo>(K::Memo, "TcxDBMemo"),
        ClassInfo<TcxDBRichEdit>(K::RichEdit, "TcxDBRichEdit"),
        ClassInfo<TcxDBComboBox>(K::ComboBox, "TcxDBComboBox"),
        ClassInfo<TcxDBImageComboBox>(K::ImageComboBox, "TcxDBImageComboBox"),
        ClassInfo<TcxDBLookupComboBox>(K::LookupComboBox, "TcxDBLookupComboBox"),
        ClassInfo<TcxDBCheckComboBox>(K::CheckComboBox, "TcxDBCheckComboBox"),
        ClassInfo<TcxDBButtonEdit>(K::ButtonEdit, "TcxDBButtonEdit"),
        ClassInfo<TcxDBPopupEdit>(K::PopupEdit, "TcxDBPopupEdit"),
        ClassInfo<TcxDBHyperLinkEdit>(K::HyperLinkEdit, "TcxDBHyperLinkEdit"),
        ClassInfo<TcxDBBlobEdit>(K::BlobEdit, "TcxDBBlobEdit"),
        ClassInfo<TcxDBImage>(K::Image, "TcxDBImage"),
        ClassInfo<TcxDBColorComboBox>(K::ColorComboBox, "TcxDBColorComboBox"),
        ClassInfo<TcxDBColorEdit>(K::ColorEdit, "TcxDBColorEdit"),
        ClassInfo<TcxDBFontNameComboBox>(K::FontNameComboBox, "TcxDBFontNameComboBox"),
        ClassInfo<TcxDBLabel>(K::Label, "TcxDBLabel"),
        ClassInfo<TcxDBProgressBar>(K::ProgressBar, "TcxDBProgressBar"),
        ClassInfo<TcxDBRadioGroup>(K::RadioGroup, "TcxDBRadioGroup"),
        ClassInfo<TcxDBShellComboBox>(K::ShellComboBox, "TcxDBShellComboBox"),
        ClassInfo<TcxDBCheckGroup>(K::CheckGroup, "TcxDBCheckGroup"),
    };
    return classes;
}

} // namespace

TcxCustomEditClass DBEditClassOf(TcxEditKind kind)
{
    for (const auto& info : Classes())
        if (info.Kind == kind)
            return &info;
    // Fallback for an unlisted kind: the TextEdit entry, because it is listed first.
    return &Classes().front();
}
