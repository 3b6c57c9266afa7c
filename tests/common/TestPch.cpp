// Builds the precompiled header every test program reuses.
