// A field for the particles that is there and lets every particle run, with
// no view, ground or player: for benchmarks and the tests of the particles'
// callers, which need 3D particles to step.
#pragma once

#include "tests/common/ParticleWorldDouble.h"

class OpenParticleWorld final : public CMParticleWorldDouble {};
