#pragma once
// What the ward panels and the ward operations share: the host list's current patient, the
// same-office rule, the local sign change, the log line and the jump to an operation by code.

#include <QString>

#include "platform/rtl/Variant.h"

class QObject;
class TBaseOperation;
class TBaseView;
class TCustomData;
class TCustomDataView;

namespace hospward {

// The view's patient list when it has a current record, else nullptr.
TCustomData* CurrentPatient(TBaseView* AView);
// The patient's OfficeID is the user's office, case ignored.
bool SameOffice(TCustomData* APatient);
// The host an operation was last collected by ("PluginContainer" of its attributes).
TCustomDataView* PluginHost(TBaseOperation* AOperation);
// HospSign written into the list only (no change logged), after the server took it.
void SetLocalSign(TCustomData* APatient, int ASign);
// An information line of code 1.
void LogInfo(const QString& AText);
// Execute(ACommand, AParam) on the operation registered under ACode; nothing when none is. An
// operation never jumps to itself: when the first of that code is ASelf the next one is taken.
void RunByCode(const QString& ACode, int ACommand, const rtl::VariantArray& AParam,
               const TBaseOperation* ASelf = nullptr);

} // namespace hospward
