#pragma once
// The widget half of the inpatient unit's start-up: it installs server-rendered printing
// (PrintServerReport, no print-parameter data) as the print routines' report printer, and
// removes it again at shut-down.

void InitializeOzyClient_Hosp_Views();
void FinalizeOzyClient_Hosp_Views();
