#pragma once
// The outpatient-number dialog: one shared text dialog whose edit is a serial-number edit of
// kind 3 (YYYYMMDD) with a four-digit sequence, so a full number has 12 characters. Offered
// to scripts as the numbered functions 0x101 (iFunctionID_InputClinicNo) and 0x102
// (iFunctionID_InputCardNo), and called directly by the outpatient module.

#include <QString>

class TTextDialog;

// Asks for an outpatient or card number under ACaption; true and the number on OK, false on
// cancel (ANumber untouched). After OK a number that is not 12 characters long raises
// "请输入12位长的流水号" (a swiped card's eight characters too): the caller gets no number.
bool InputClinicNo(const QString& ACaption, QString& ANumber);

// The shared dialog, made on first use (owned by the application object): OK is not the
// default button, so the Enter that completes a number moves on to OK instead of closing;
// the edit item reads "门诊号/就诊卡"; the edit is wrapped by SerialIDWrapper once.
TTextDialog* ClinicNoDialog();
// Frees the shared dialog; widgets go before the application object does.
void FreeClinicNoDialog();

// Registers 0x101 and 0x102 (each once): one parameter, the caption (as text); the result is
// the number, or the empty text after cancel.
void RegisterClinicNoFunctions();
