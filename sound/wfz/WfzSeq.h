// The sequencer: the calls the system unit makes into it.
#pragma once

int wfzSeqInit(const char* text);
void wfzSeqTerm();
void wfzSeqUpdate(float dt);
