// The graphics layer's recording back-end, shared with the graphics tests.
#include "gx/recording_backend.cpp"
