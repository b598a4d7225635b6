#pragma once
// The outpatient-number edit of the module's list views: a masked edit in the view's tool bar,
// wrapped by SerialIDWrapper as an outpatient number (YYYYMMDD and a four-digit sequence), its
// caption beside it and the item centred vertically in the tool-bar row. Enter (after the
// wrapper completed the number) and a card swipe run AOnEntered.

#include <QString>

#include <functional>

class TCustomDataView;
class TcxMaskEdit;

// Raises EAssertionFailed when the client's start-up has not made SerialIDWrapper.
TcxMaskEdit* AddClinNumberEdit(TCustomDataView* AView, const QString& ACaption,
                               std::function<void()> AOnEntered);
