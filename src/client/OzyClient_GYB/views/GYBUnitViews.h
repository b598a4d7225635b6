#pragma once
// The widget half of the insurance unit's start-up: it gives the engine its row picker, the
// shared dictionary dialog (which the core cannot show), and takes it back at shut-down.

class TCustomData;
class QString;

// Shows AData's rows in the shared dictionary dialog captioned ACaption; true with the chosen
// row current, false when cancelled (or when another lookup holds the dialog).
bool PickGYBRow(TCustomData* AData, const QString& ACaption);

void InitializeOzyClient_GYB_Views();
void FinalizeOzyClient_GYB_Views();
