// The start of one run of the program: the records and every piece of state that a run keeps,
// as at program start, so that a run in a process that has run others starts clean.
#pragma once

void startRun();
