#pragma once
// The single-instance test of the client program.

// Single instance by the application title: false for the first copy (which keeps a lock
// until AllowProgramTwiceOpen or the end of the process), true when another copy holds it.
// A lock left by a program that crashed is recognised as stale and taken over.
bool AlreadyRunning();
void AllowProgramTwiceOpen();
