/*
 * Ties the materials bill operation to its view, and the header and line views to the materials
 * data classes. It also loads the materials operations from the business types of the user's
 * office.
 */
#include "client/OzyClient_Material/views/InOutMatViews.h"

TBaseViewClass TMatInOutOperation::GetViewClass()
{
    return ViewClassOf<TcvMatInOutView>();
}

TcdInOutMaster* TcvMatInOutMaster::CreateHeaderData(TInOutOperation* AOperation)
{
    // The data keeps a pointer to the operation's type rather than a copy, so it reads that type's
    // schema table and accept office.
    return new TcdMatInOutMaster(this, &AOperation->InOutType());
}

TcdInOutDetail* TcvMatInOutDetail::CreateLinesData(TInOutOperation* AOperation)
{
    return new TcdMatInOutDetail(this, &AOperation->InOutType());
}

TcvInOutMaster* TcvMatInOutView::CreateMasterView()
{
    return CreateView<TcvMatInOutMaster>(this);
}

TcvInOutDetail* TcvMatInOutView::CreateDetailView()
{
    return CreateView<TcvMatInOutDetail>(this);
}

void LoadMatInOutOperations()
{
    // ReadInOutTypes takes the type data and frees it, even on an error. The new object therefore
    // needs no owner.
    MakeInOutOperations(MatInOutModule(),
                        ReadInOutTypes(MatInOutModule(), new TcdMatInOutTypeOffice(nullptr)),
                        [](const QString& AID) { return new TMatInOutOperation(AID); });
}
