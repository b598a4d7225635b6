#include "framework/App_Function/DataSetEnum.h"

#include "platform/rtl/Exceptions.h"

void EnumDataSet(da::TDADataTable* ADataSet, const TDatasetEnumProc& AEnumProc, const QVariant& AParam)
{
    if (!ADataSet)
        throw rtl::EAssertionFailed(QStringLiteral("EnumDataSet: no dataset"));
    if (!AEnumProc)
        throw rtl::EAssertionFailed(QStringLiteral("EnumDataSet: no procedure"));
    // Puts the cursor back and lets the controls show the data again, also after an exception.
    struct Restore
    {
        da::TDADataTable* ds;
        da::TBookmark mark;
        bool hadRecord;
        ~Restore()
        {
            try {
                if (hadRecord && ds->BookmarkValid(mark))
                    ds->GotoBookmark(mark);
            } catch (...) {
            }
            ds->EnableControls();
        }
    };
    ADataSet->DisableControls();
    Restore restore{ADataSet, {}, false};
    restore.hadRecord = ADataSet->RecNo() > 0;
    if (restore.hadRecord)
        restore.mark = ADataSet->GetBookmark();
    ADataSet->First();
    while (!ADataSet->Eof()) {
        AEnumProc(ADataSet, AParam);
        ADataSet->Next();
    }
}
