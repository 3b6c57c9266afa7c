// Voice ports: the calls the system unit makes into them.
#pragma once

int wfzPortInit(const char* text);
void wfzPortTerm();
void wfzPortUpdate(float dt);
void wfzPortSetOutputMode(int mode);
