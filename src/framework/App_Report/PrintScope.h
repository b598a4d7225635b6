#pragma once
// Routing of "the report went to the printer" to the view that started that print. A view
// registers its handler under itself and opens a TPrintScope around its print call; every
// actual print inside the scope notifies the handler of the innermost scope's owner. A print
// that no scope covers notifies nobody, so one view's print can never mark another view's
// document as printed.

#include <QObject>
#include <QPointer>

#include <functional>

// Sender: the report component that printed.
using TPrintReportEvent = std::function<void(QObject* Sender)>;

// Sets (or, with an empty handler, removes) the handler of owner. The handler goes with its
// owner when the owner is destroyed.
void SetPrintReportHandler(QObject* owner, TPrintReportEvent handler);
bool HasPrintReportHandler(QObject* owner);

class TPrintScope
{
public:
    explicit TPrintScope(QObject* owner);
    ~TPrintScope();
    TPrintScope(const TPrintScope&) = delete;
    TPrintScope& operator=(const TPrintScope&) = delete;

    QObject* Owner() const { return m_owner; }

private:
    QPointer<QObject> m_owner;
    TPrintScope* m_outer;
};

// The owner of the innermost open scope; nullptr outside every scope or when that owner is
// gone.
QObject* CurrentPrintOwner();

// Called by the report module after every actual print: runs the handler of the innermost
// scope's owner. True when a handler ran.
bool NotifyReportPrinted(QObject* sender);
