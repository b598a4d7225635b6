#pragma once
// The widget half of the outpatient unit's start-up: it installs server-rendered printing
// (PrintServerReport, no print-parameter data) as the print routines' report printer, and
// removes it again at shut-down.

void InitializeOzyClient_Clinic_Views();
void FinalizeOzyClient_Clinic_Views();
