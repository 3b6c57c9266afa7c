// Where the start-up binds the implementations of higher subsystems to the
// interfaces lower layers call (iface/), and fills the process table's rows of
// processes that live above flow/.
#pragma once

// Before the process manager is created.
void BindSubsystems();
